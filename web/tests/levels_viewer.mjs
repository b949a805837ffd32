// Keyboard and assistive technology, and the viewer: the picture fitted,
// the split divider dragged, 1:1 with full resolution crops, and the one
// column layout of a phone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { copies, folder, openPage, serve, settled, slider, statusAfter, value, work } from './support.mjs';

export function viewerTests(browser) {
  test('handles are sliders, channels are tabs and the views say which is on, for the keyboard too', async () => {
    const [picture] = copies(folder('access'), 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    const snapshot = await page.locator('#panel').ariaSnapshot();
    for (const name of ['Black point', 'Midtone (gamma)', 'White point', 'Output black', 'Output white']) {
      assert.match(snapshot, new RegExp(`slider "${name.replace(/[()]/g, '\\$&')}"`), name);
    }
    assert.match(snapshot, /tab "All" \[selected\]/);
    assert.match(snapshot, /tabpanel "All"/);
    const viewer = await page.locator('#viewer').ariaSnapshot();
    assert.match(viewer, /button "After" \[pressed\]/);
    assert.match(viewer, /button "Fit" \[pressed\]/);
    for (const name of ['Pick black point', 'Pick grey point', 'Pick white point']) {
      assert.match(viewer, new RegExp(`button "${name}"`));
    }
    assert.match(viewer, /checkbox "Show clipping"/);

    // Sliders: a level a key, ten with Shift; the midtone says its gamma.
    const white = slider(page, 'White point');
    await white.focus();
    await page.keyboard.press('ArrowLeft');
    assert.equal(await value(page, 'White point'), 254);
    await page.keyboard.press('Shift+ArrowLeft');
    assert.equal(await value(page, 'White point'), 244);
    await page.keyboard.press('ArrowUp');
    assert.equal(await value(page, 'White point'), 245);
    await slider(page, 'Output black').press('Shift+ArrowRight');
    assert.equal(await value(page, 'Output black'), 10);
    const midtone = slider(page, 'Midtone (gamma)');
    assert.equal(await midtone.getAttribute('aria-valuetext'), 'gamma 1.00');
    await midtone.press('ArrowLeft');
    assert.ok(Number((await midtone.getAttribute('aria-valuetext')).split(' ')[1]) > 1, 'left lightens');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'White point',
                 'Tab goes from handle to handle');

    // Tabs: arrow keys move the selection and the focus.
    const all = page.getByRole('tab', { name: 'All' });
    await all.focus();
    await page.keyboard.press('ArrowRight');
    const red = page.getByRole('tab', { name: 'Red' });
    assert.equal(await red.getAttribute('aria-selected'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Red');
    assert.equal(await value(page, 'White point'), 255, 'Red has levels of its own');
    await page.keyboard.press('End');
    assert.equal(await page.getByRole('tab', { name: 'Blue' }).getAttribute('aria-selected'), 'true');
    await page.keyboard.press('ArrowRight');
    assert.equal(await all.getAttribute('aria-selected'), 'true', 'the arrows go round');
    assert.match(await page.locator('#panel').ariaSnapshot(), /tab "All" \[selected\]/);

    await page.getByRole('button', { name: 'Split' }).click();
    assert.match(await page.locator('#viewer').ariaSnapshot(), /button "Split" \[pressed\]/);
    assert.equal(await page.getByRole('button', { name: 'After' }).getAttribute('aria-pressed'), 'false');
    await settled(page);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('a tall scan fits the window, the split divider drags, and 1:1 shows full resolution crops', async () => {
    const [picture] = copies(folder('viewer'), 'tall');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    const fitted = await page.locator('#stage').boundingBox();
    assert.ok(fitted.y + fitted.height <= 900, `the picture ends at ${fitted.y + fitted.height}`);
    assert.ok(Math.abs(fitted.width / fitted.height - 800 / 2400) < 0.02, 'whole, in proportion');

    await page.getByRole('button', { name: 'Split' }).click();
    const divider = page.getByRole('separator', { name: 'Split between before and after' });
    const grip = await divider.boundingBox();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + 200);
    await page.mouse.down();
    await page.mouse.move(grip.x + grip.width / 2 - 60, grip.y + 200, { steps: 6 });
    await page.mouse.up();
    const split = Number(await divider.getAttribute('aria-valuenow'));
    assert.ok(split < 35, `the divider at ${split} %`);
    assert.equal(await page.evaluate(() => document.getElementById('after-pane').style.clipPath),
                 `inset(0px 0px 0px ${await page.evaluate(() => document.getElementById('divider').style.left)})`);
    await divider.press('ArrowRight');
    assert.equal(Number(await divider.getAttribute('aria-valuenow')), Math.round(split + 1));

    await page.getByRole('button', { name: 'After' }).click();
    await page.getByRole('button', { name: '1:1' }).click();
    await page.waitForFunction(() => /area/.test(document.getElementById('stage').dataset.afterCrop || ''));
    const stage = await page.locator('#stage').boundingBox();
    const crop = await page.evaluate(() => {
      const image = document.getElementById('after-crop');
      return { width: image.naturalWidth, height: image.naturalHeight, top: parseFloat(image.style.top) };
    });
    // A crop pixel is a picture pixel is a CSS pixel.
    assert.equal(crop.width, 800);
    assert.ok(Math.abs(crop.height - (stage.height - 2)) <= 1, `crop ${crop.height} high in ${stage.height}`);
    // Panning down asks for the area below.
    await page.mouse.move(stage.x + 300, stage.y + 500);
    await page.mouse.down();
    await page.mouse.move(stage.x + 300, stage.y + 200, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction((top) => parseFloat(document.getElementById('after-crop').style.top) > top + 250 &&
                                        /area/.test(document.getElementById('stage').dataset.afterCrop || ''),
                               crop.top);
    // An edit at 1:1 brings a new crop of the same area.
    const shown = await page.getAttribute('#stage', 'data-after-crop');
    await slider(page, 'White point').press('Shift+ArrowLeft');
    await page.waitForFunction((old) => document.getElementById('stage').dataset.afterCrop !== old &&
                                        /area/.test(document.getElementById('stage').dataset.afterCrop), shown);
    await page.getByRole('button', { name: 'Fit' }).click();
    assert.equal(await page.isHidden('#after-crop'), true);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('on a phone the page is one column, nothing scrolls sideways and every control is there', async () => {
    const [picture] = copies(folder('phone'), 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server, { width: 390, height: 844 });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
              'no horizontal scrolling');
    const picture_ = await page.locator('#stage').boundingBox();
    const panel = await page.locator('#panel').boundingBox();
    assert.ok(panel.y >= picture_.y + picture_.height, 'the levels below the picture');
    const controls = page.locator('button:visible, input:visible, select:visible, [role=slider]');
    for (let i = 0; i < await controls.count(); i++) {
      const control = controls.nth(i);
      await control.scrollIntoViewIfNeeded();
      const box = await control.boundingBox();
      assert.ok(box && box.x >= 0 && box.x + box.width <= 390, `${await control.evaluate((e) => e.outerHTML)}`);
    }
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    await settled(page);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(work, 'levels-page-phone.png') });
    assert.match(await statusAfter(page, 'Save', /Saved|Not saved/), /^Saved warm-levels\.png/);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('the page at 1440 x 900: Auto on a warm picture, split before and after', async () => {
    const [picture] = copies(folder('wide'), 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await page.selectOption('#mode', 'per-channel');
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    await settled(page);
    await page.getByRole('button', { name: 'Split' }).click();
    await page.getByLabel('Show clipping').check();
    await page.waitForFunction(() => /clipped/.test(document.getElementById('clipping').textContent));
    await page.getByLabel('Show clipping').uncheck();
    await page.screenshot({ path: path.join(work, 'levels-page.png') });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });
}

// The photographer's tools: the pickers, the clipping view, the log
// histogram, undo and redo, Load curve and Apply to all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { copies, folder, openPage, run, sameBytes, serve, settled, slider, statusAfter, value } from './support.mjs';

// Clicks the picture at a share of its width and height.
async function clickPicture(page, share) {
  const box = await page.locator('#stage').boundingBox();
  await page.mouse.click(box.x + box.width * share[0], box.y + box.height * share[1]);
}

// The preview's pixel (after or before) at a share of its size, as shown.
function shownPixel(page, id, share) {
  return page.evaluate(({ id, share }) => {
    const image = document.getElementById(id);
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const x = Math.floor(share[0] * canvas.width), y = Math.floor(share[1] * canvas.height);
    return Array.from(context.getImageData(x - 1, y - 1, 3, 3).data.filter((_, i) => i % 4 !== 3))
      .reduce((sums, v, i) => { sums[i % 3] += v / 9; return sums; }, [0, 0, 0]);
  }, { id, share });
}

async function afterChange(page, act) {
  const old = await page.getAttribute('#after', 'src');
  await act();
  await page.waitForFunction((src) => document.getElementById('after').src !== src, old);
  await settled(page);
}

export function toolTests(browser) {
  test('the pickers set the points from the picture, and the grey one makes a pixel neutral', async () => {
    const [picture] = copies(folder('pickers'), 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    const sun = [0.6, 0.27];  // the brightest part of the picture
    const pick = page.getByRole('button', { name: 'Pick white point' });
    await pick.click();
    assert.equal(await pick.getAttribute('aria-pressed'), 'true');
    await page.getByLabel('Sample').selectOption('5');
    await afterChange(page, () => clickPicture(page, sun));
    const picked = (await page.textContent('#status')).match(/Picked (\d+), (\d+), (\d+) as the white point/);
    assert.ok(picked, await page.textContent('#status'));
    for (const [i, channel] of ['Red', 'Green', 'Blue'].entries()) {
      await page.getByRole('tab', { name: channel }).click();
      assert.equal(await value(page, 'White point'), Number(picked[i + 1]), channel);
    }
    await page.getByRole('tab', { name: 'All' }).click();
    const white = await shownPixel(page, 'after', sun);
    assert.ok(white.every((v) => v > 245), `the picked pixel after: ${white}`);

    // Grey: a pixel of the hills, warm before, neutral after.
    await page.getByRole('button', { name: 'Reset' }).click();
    await settled(page);
    const hill = [0.3, 0.62];
    const warm = await shownPixel(page, 'before', hill);
    assert.ok(Math.max(...warm) - Math.min(...warm) > 20, `the hill before: ${warm}`);
    await page.getByRole('button', { name: 'Pick grey point' }).click();
    assert.equal(await pick.getAttribute('aria-pressed'), 'false', 'one picker at a time');
    await afterChange(page, () => clickPicture(page, hill));
    const neutral = await shownPixel(page, 'after', hill);
    assert.ok(Math.max(...neutral) - Math.min(...neutral) <= 6, `the hill after the grey pick: ${neutral}`);
    await page.keyboard.press('Escape');
    assert.equal(await page.getAttribute('[data-pick=grey]', 'aria-pressed'), 'false');

    // Black: the picked pixel goes to black.
    await page.getByRole('button', { name: 'Pick black point' }).click();
    await afterChange(page, () => clickPicture(page, hill));
    const black = await shownPixel(page, 'after', hill);
    assert.ok(black.every((v) => v < 10), `the hill after the black pick: ${black}`);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('Show clipping marks and counts what the curves clip, live; Log histogram redraws', async () => {
    const [picture] = copies(folder('clipping'), 'faded');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await page.getByLabel('Show clipping').check();
    const line = page.locator('#clipping');
    await page.waitForFunction(() => /clipped to black/.test(document.getElementById('clipping').textContent));
    assert.match(await line.textContent(), /^0\.0 % clipped to black, 0\.0 % to white/);
    assert.equal(await page.isVisible('#clipping-overlay'), true);
    // The faded picture has nothing below 40: a black point of 90 clips.
    await afterChange(page, async () => {
      await slider(page, 'Black point').focus();
      for (let i = 0; i < 9; i++) await page.keyboard.press('Shift+ArrowRight');
    });
    await page.waitForFunction(() => !/^0\.0 %/.test(document.getElementById('clipping').textContent));
    const black = Number((await line.textContent()).match(/^([\d.]+) %/)[1]);
    assert.ok(black > 1, await line.textContent());
    const marked = await page.evaluate(() => {
      const overlay = document.getElementById('clipping-overlay');
      const data = overlay.getContext('2d').getImageData(0, 0, overlay.width, overlay.height).data;
      let opaque = 0;
      for (let i = 3; i < data.length; i += 4) opaque += data[i] === 255 ? 1 : 0;
      return opaque / (data.length / 4) * 100;
    });
    assert.ok(Math.abs(marked - black) < 2, `${marked} % marked, ${black} % counted`);

    const plot = () => page.evaluate(() => document.getElementById('histogram').toDataURL());
    const linear = await plot();
    await page.getByLabel('Log histogram').check();
    assert.notEqual(await plot(), linear);
    await page.getByLabel('Log histogram').uncheck();
    assert.equal(await plot(), linear);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('undo and redo step through more than a hundred edits, by button and by key', async () => {
    const [picture] = copies(folder('undo'), 'faded');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    const undo = page.getByRole('button', { name: 'Undo' });
    assert.equal(await undo.isDisabled(), true);
    await slider(page, 'White point').focus();
    for (let i = 0; i < 120; i++) await page.keyboard.press('ArrowLeft');
    assert.equal(await value(page, 'White point'), 135);
    await page.keyboard.press('Control+z');
    assert.equal(await value(page, 'White point'), 136);
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await value(page, 'White point'), 135);
    for (let i = 0; i < 110; i++) await page.keyboard.press('Control+z');
    assert.equal(await value(page, 'White point'), 245);
    await page.getByRole('button', { name: 'Redo' }).click();
    assert.equal(await value(page, 'White point'), 244);
    // A drag is one step.
    const box = await page.locator('#histogram').boundingBox();
    const scale = box.width / 512;
    const x = box.x + (10 + 244 / 255 * 492) * scale, y = box.y + 176 * scale;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 8; step++) await page.mouse.move(x - 10 * step * scale, y);
    await page.mouse.up();
    assert.ok(await value(page, 'White point') < 210);
    await undo.click();
    assert.equal(await value(page, 'White point'), 244);
    await settled(page);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('a saved curve loads back as the same levels, and Apply to all saves each picture with them', async () => {
    const into = folder('curves');
    const [warm, base] = copies(into, 'warm', 'base');
    const server = await serve([warm, base]);
    const page = await openPage(browser, server);
    await page.getByRole('tab', { name: 'Red' }).click();
    await page.fill('#black', '20');
    await page.press('#black', 'Enter');
    await page.fill('#gamma', '1.3');
    await page.press('#gamma', 'Enter');
    await page.getByRole('tab', { name: 'All' }).click();
    await page.fill('#white', '240');
    await page.press('#white', 'Enter');
    await settled(page);
    assert.match(await statusAfter(page, 'Save curve', /json|Not saved/), /warm-levels\.json/);
    assert.match(await statusAfter(page, 'Save', /Saved .*png|Not saved/), /warm-levels\.png/);

    await page.getByRole('button', { name: 'Reset' }).click();
    assert.equal(await value(page, 'White point'), 255);
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Load curve' }).click();
    await (await chooser).setFiles(path.join(into, 'warm-levels.json'));
    await page.waitForFunction(() => /Loaded warm-levels\.json/.test(document.getElementById('status').textContent));
    assert.equal(await value(page, 'White point'), 240);
    await page.getByRole('tab', { name: 'Red' }).click();
    assert.equal(await value(page, 'Black point'), 20);
    assert.equal(await page.inputValue('#gamma'), '1.3');
    await page.getByRole('tab', { name: 'All' }).click();
    await settled(page);
    assert.match(await statusAfter(page, 'Save', /Saved .*-2|Not saved/), /warm-levels-2\.png/);
    assert.ok(sameBytes(path.join(into, 'warm-levels.png'), path.join(into, 'warm-levels-2.png')),
              'the loaded curve saves the same bytes');

    const status = await statusAfter(page, 'Apply to all', /Saved \d+ of|Not saved/);
    assert.match(status, /^Saved 2 of 2: warm-levels-3\.png, base-levels\.png\./);
    const expected = path.join(into, 'expected.png');
    run('enhance', '--curve', path.join(into, 'warm-levels.json'), base, '-o', expected);
    assert.ok(sameBytes(path.join(into, 'base-levels.png'), expected), 'each picture gets the same curves');

    // A file that is no curve of ours is refused, saying why.
    const wrong = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Load curve' }).click();
    await (await wrong).setFiles({ name: 'notes.json', mimeType: 'application/json', buffer: Buffer.from('{"a": 1}') });
    await page.waitForFunction(() => /notes\.json not loaded/.test(document.getElementById('status').textContent));
    assert.equal(await value(page, 'White point'), 240);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });
}

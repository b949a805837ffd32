// Editing levels as a user does: a handle dragged, Auto and a nudge after
// it, and what Save and Save curve write, against the tool's own output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { copies, folder, measure, openPage, run, sameBytes, serve, settled, slider, statusAfter, value } from './support.mjs';

export function editingTests(browser) {
  test('the white point dragged: the preview and the histogram follow, and Save writes what levels writes', async () => {
    const into = folder('drag');
    const [picture] = copies(into, 'faded');
    const server = await serve([picture]);
    const page = await openPage(browser, server, { width: 1300, height: 760 });
    assert.equal(new URL(page.url()).search, '', 'the token is taken out of the address bar');
    const before = await page.evaluate(() => ({ image: document.getElementById('after').src,
                                               plot: document.getElementById('histogram').toDataURL() }));
    assert.equal(await value(page, 'White point'), 255);

    // The white handle sits under the plot's right end (the canvas is laid
    // out on 512 x 236 units).
    const box = await page.locator('#histogram').boundingBox();
    const scale = box.width / 512;
    const handleX = box.x + (512 - 10) * scale;
    const handleY = box.y + (168 + 8) * scale;
    await page.mouse.move(handleX, handleY);
    await page.mouse.down();
    for (let step = 1; step <= 10; step++) await page.mouse.move(handleX - 12 * step * scale, handleY);
    await page.mouse.up();
    const white = await value(page, 'White point');
    assert.ok(white > 150 && white < 220, `white point ${white} after the drag`);
    await page.waitForFunction((old) => document.getElementById('after').src !== old, before.image);
    await settled(page);
    assert.notEqual(await page.evaluate(() => document.getElementById('histogram').toDataURL()), before.plot,
                    'the histogram was redrawn');
    assert.equal(await page.inputValue('#white'), String(white), 'the field follows the handle');

    assert.match(await statusAfter(page, 'Save', /Saved|Not saved/), /^Saved faded-levels\.png beside the original/);
    const expected = path.join(into, 'expected.png');
    run('levels', '--input', `0,${white}`, '--gamma', '1', '--output-levels', '0,255', picture, '-o', expected);
    assert.ok(sameBytes(path.join(into, 'faded-levels.png'), expected), 'Save wrote the bytes of levels');
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('after Auto a nudge of All moves every channel by the nudge and keeps the cast correction', async () => {
    const into = folder('layers');
    const [picture] = copies(into, 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await page.selectOption('#mode', 'per-channel');
    await page.fill('#clip-black', '1');
    await page.fill('#clip-white', '0.2');
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    await settled(page);
    // The All view tells each channel's own points: a cast, far apart.
    const points = (await page.textContent('#source')).match(/red (\d+)–(\d+), green (\d+)–(\d+), blue (\d+)–(\d+)/);
    assert.ok(points, await page.textContent('#source'));
    const [redWhite, greenWhite, blueWhite] = [Number(points[2]), Number(points[4]), Number(points[6])];
    assert.ok(redWhite - blueWhite > 60, `white points ${redWhite}, ${greenWhite}, ${blueWhite}`);
    assert.match(await statusAfter(page, 'Save', /Saved|Not saved/), /^Saved warm-levels\.png/);

    await slider(page, 'White point').focus();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await settled(page);
    assert.equal(await value(page, 'White point'), 253);
    // The channel's own layer is untouched under the master.
    await page.getByRole('tab', { name: 'Red' }).click();
    assert.equal(await value(page, 'White point'), redWhite);
    await page.getByRole('tab', { name: 'All' }).click();
    assert.equal(await value(page, 'White point'), 253);
    // Mode and clips stay as set through drags, tabs and Auto.
    assert.equal(await page.inputValue('#mode'), 'per-channel');
    assert.equal(await page.inputValue('#clip-black'), '1');
    assert.equal(await page.inputValue('#clip-white'), '0.2');

    assert.match(await statusAfter(page, 'Save', /Saved .*-2|Not saved/), /^Saved warm-levels-2\.png/);
    assert.match(await statusAfter(page, 'Save curve', /json|Not saved/), /warm-levels\.json and warm-levels\.cube/);
    const expected = path.join(into, 'expected.png');
    run('enhance', '--curve', path.join(into, 'warm-levels.json'), picture, '-o', expected);
    assert.ok(sameBytes(path.join(into, 'warm-levels-2.png'), expected),
              'Save writes what enhance --curve writes with the saved curve');
    const figures = await measure(browser, [path.join(into, 'warm-levels.png'), path.join(into, 'warm-levels-2.png')]);
    assert.ok(figures.difference < 2, `a nudge of 2 changed the picture by ${figures.difference} levels on average`);

    // Luminance Auto cannot carry a master: it says so before, and after.
    await page.selectOption('#mode', 'luminance');
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    await settled(page);
    assert.match(await page.textContent('#source'), /An edit turns them into channel levels/);
    await slider(page, 'White point').press('ArrowLeft');
    await settled(page);
    assert.match(await page.textContent('#source'), /Luminance Auto became channel levels at its points/);
    assert.equal(await page.inputValue('#mode'), 'luminance');
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });
}

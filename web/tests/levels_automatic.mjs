// Auto's own settings beside the points: white balance and auto gamma,
// what they do to the preview and what an edit after them says, and the
// frame left out of the count and a point on a spike, each named.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copies, folder, openPage, serve, settled } from './support.mjs';

// The mean of each channel of the preview, as shown.
function previewMeans(page) {
  return page.evaluate(() => {
    const image = document.getElementById('after');
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const sums = [0, 0, 0];
    for (let i = 0; i < data.length; i += 4) { sums[0] += data[i]; sums[1] += data[i + 1]; sums[2] += data[i + 2]; }
    return sums.map((sum) => sum / (data.length / 4));
  });
}

async function auto(page) {
  const old = await page.getAttribute('#after', 'src');
  await page.getByRole('button', { name: 'Auto', exact: true }).click();
  await page.waitForFunction((src) => document.getElementById('after').src !== src, old);
  await settled(page);
}

const spread = (means) => Math.max(...means) - Math.min(...means);

export function automaticTests(browser) {
  test('Auto with white balance takes the cast out, auto gamma changes the brightness, and both are said', async () => {
    const [picture] = copies(folder('automatic'), 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    const balance = page.getByLabel('White balance');
    const gamma = page.getByRole('checkbox', { name: 'Auto gamma' });
    assert.equal(await balance.inputValue(), 'none');
    assert.equal(await gamma.isChecked(), false);

    await auto(page);
    const cast = await previewMeans(page);
    assert.ok(spread(cast) > 30, `one curve keeps the cast: ${cast}`);
    await balance.selectOption({ label: 'grey world' });
    await auto(page);
    const balanced = await previewMeans(page);
    assert.ok(spread(balanced) < spread(cast) / 3, `grey world: ${balanced} against ${cast}`);
    assert.match(await page.textContent('#source'), /Automatic points \(one curve for all channels, 0\.5 % and 0\.5 % clipped, white balance grey world\)/);

    await gamma.check();
    await auto(page);
    const lifted = await previewMeans(page);
    assert.ok(Math.abs(lifted[1] - balanced[1]) > 2, `auto gamma: ${lifted} against ${balanced}`);
    assert.match(await page.textContent('#source'), /white balance grey world, auto gamma\)/);

    // The settings are kept across a reload, with the edit.
    await page.reload();
    await settled(page);
    assert.equal(await balance.inputValue(), 'grey-world');
    assert.equal(await gamma.isChecked(), true);

    // A channel edit turns Auto into levels at its points, and says what is lost.
    await page.getByRole('tab', { name: 'Red' }).click();
    await page.getByRole('slider', { name: 'White point', exact: true }).press('ArrowLeft');
    await settled(page);
    // The line follows the edit's own round trip, which a slow build may not have finished.
    const lost = /Auto became channel levels at its points: its white balance and gamma are no longer applied\./;
    await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('source').textContent),
                               lost.source, { timeout: 10000 }).catch(() => {});
    assert.match(await page.textContent('#source'), lost);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('a frame is named beside Auto and a point on a spike is warned of, each on its own line', async () => {
    const [framed, plain] = copies(folder('frame'), 'framed', 'faded');
    const server = await serve([framed, plain]);
    const page = await openPage(browser, server);
    const frame = page.locator('#frame');
    assert.equal(await frame.isVisible(), true);
    assert.equal(await frame.textContent(),
                 'Auto left out a black frame: 20 rows at the top, 20 at the bottom.');
    assert.equal(await page.locator('#auto-warnings').isVisible(), false, 'no warning before Auto');
    await auto(page);
    const warning = page.locator('#auto-warnings');
    assert.equal(await warning.isVisible(), true);
    assert.match(await warning.textContent(),
                 /^Warning: the black point sits on level 0, which holds \d+\.\d % of the pixels counted \(a frame or a clipped area\?\)\.$/);
    assert.equal(await page.getAttribute('#auto-warnings', 'aria-live'), 'polite');

    // Another picture without either: both lines go.
    await page.selectOption('#file', { label: 'faded.png' });
    await settled(page);
    assert.equal(await frame.isVisible(), false);
    assert.equal(await warning.isVisible(), false);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });
}

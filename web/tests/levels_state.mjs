// Honest state: edits that survive a reload, a file replaced on disk, a
// server that is gone, fields refused, grey pictures kept grey and damaged
// entries that say why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, utimesSync } from 'node:fs';
import path from 'node:path';
import { copies, fixtures, folder, isGreyPng, loaded, openPage, serve, settled, slider, statusAfter,
         value } from './support.mjs';

const NOT_RUNNING = 'the zuzuviz serve process is not running (start it again and reload)';

export function stateTests(browser) {
  test('edits survive a reload, and a file replaced on disk is refused until the page is reloaded', async () => {
    const into = folder('reload');
    const [picture] = copies(into, 'warm');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await slider(page, 'White point').press('Shift+ArrowLeft');
    await page.getByRole('tab', { name: 'Green' }).click();
    await page.fill('#black', '25');
    await page.press('#black', 'Enter');
    await page.selectOption('#mode', 'luminance');
    await settled(page);
    await page.reload();
    await loaded(page);
    assert.equal(await page.inputValue('#mode'), 'luminance');
    await page.getByRole('tab', { name: 'Green' }).click();
    assert.equal(await value(page, 'Black point'), 25);
    await page.getByRole('tab', { name: 'All' }).click();
    assert.equal(await value(page, 'White point'), 245);

    // Another picture under the same name, with another time.
    copyFileSync(fixtures.base, picture);
    utimesSync(picture, new Date(), new Date(Date.now() + 5000));
    assert.equal(await statusAfter(page, 'Save', /Saved|Not saved/),
                 'Not saved: warm.png changed on disk since it was loaded: reload it first');
    await page.reload();
    await loaded(page);
    assert.match(await statusAfter(page, 'Save', /Saved|Not saved/), /^Saved warm-levels\.png/);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('fields out of range are marked and refused, and nothing is sent', async () => {
    const [picture] = copies(folder('fields'), 'faded');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await page.fill('#clip-black', '60');
    assert.equal(await page.getAttribute('#clip-black', 'aria-invalid'), 'true');
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    assert.equal(await page.textContent('#status'), 'No Auto: Clip dark end must be a number from 0 to 50 %');
    assert.doesNotMatch(await page.textContent('#source'), /Automatic/);
    await page.fill('#clip-black', '2');
    assert.equal(await page.getAttribute('#clip-black', 'aria-invalid'), 'false');

    await page.fill('#white', '300');
    await page.press('#white', 'Enter');
    assert.equal(await page.getAttribute('#white', 'aria-invalid'), 'true');
    assert.equal(await page.textContent('#status'), 'White must be a number from 1 to 255');
    assert.equal(await value(page, 'White point'), 255);
    await page.fill('#white', '200');
    await page.press('#white', 'Enter');
    assert.equal(await page.getAttribute('#white', 'aria-invalid'), 'false');
    assert.equal(await value(page, 'White point'), 200);
    await page.fill('#black', '200');
    await page.press('#black', 'Enter');
    assert.equal(await page.textContent('#status'), 'Black must be a number from 0 to 199');
    await settled(page);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('a grey picture is edited as grey and saved grey; a damaged entry says why and stays still', async () => {
    const into = folder('grey');
    const [grey, broken] = copies(into, 'grey', 'broken');
    const server = await serve([grey, broken]);
    const page = await openPage(browser, server);
    const previews = [];
    page.on('request', (request) => { if (/\/preview$/.test(request.url())) previews.push(request.url()); });
    const tabs = await page.locator('#panel').ariaSnapshot();
    assert.match(tabs, /tab "Grey" \[selected\]/);
    assert.doesNotMatch(tabs, /tab "Red"/);
    assert.equal(await page.getByRole('button', { name: 'Pick grey point' }).isDisabled(), true);
    await page.getByRole('button', { name: 'Auto', exact: true }).click();
    await settled(page);
    await slider(page, 'White point').press('Shift+ArrowLeft');
    await settled(page);
    assert.match(await statusAfter(page, 'Save', /Saved|Not saved/), /^Saved grey-levels\.png/);
    assert.ok(isGreyPng(path.join(into, 'grey-levels.png')), 'saved grey');

    await page.selectOption('#file', { label: 'broken.png (cannot be read)' });
    const problem = page.getByRole('alert');
    assert.match(await problem.textContent(), /^broken\.png cannot be edited: .+/);
    assert.equal(await page.getAttribute('[data-handle=white]', 'aria-disabled'), 'true');
    assert.equal(await page.isHidden('#stage'), true);
    assert.equal(await page.evaluate(() => document.getElementById('panel').inert), true, 'no live handles');
    const sent = previews.length;
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(200);
    assert.equal(previews.filter((url) => /files\/1\//.test(url)).length, 0, 'no preview of the damaged entry');
    assert.equal(previews.length, sent);
    assert.deepEqual(page.problems, []);
    await page.context().close();
    await server.stop();
  });

  test('with the server gone every action says so', async () => {
    const [picture] = copies(folder('gone'), 'faded');
    const server = await serve([picture]);
    const page = await openPage(browser, server);
    await server.stop();
    await slider(page, 'White point').press('ArrowLeft');
    await page.waitForFunction((words) => document.getElementById('status').textContent === words, NOT_RUNNING);
    assert.equal(await statusAfter(page, 'Save', /Not saved/), `Not saved: ${NOT_RUNNING}`);
    assert.equal(await statusAfter(page, 'Save curve', /Not saved/), `Not saved: ${NOT_RUNNING}`);
    await page.context().close();
  });
}

// The batch report as a user opens it: sixty files in a page that stays
// small, a cast said beside the range, a phone layout, and in
// `enhance --report` where each output went.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fixtures, folder, run } from './support.mjs';

export function reportTests(browser) {
  test('the report of sixty files stays small, marks casts and reads on a phone', async () => {
    const into = folder('report');
    const inputs = [];
    for (let i = 1; i <= 30; i++) {
      for (const name of ['base', 'warm']) {
        const copy = path.join(into, `${name === 'warm' ? 'a-warm-photograph-with-a-long-name' : 'landscape'}-${i}.png`);
        copyFileSync(fixtures[name], copy);
        inputs.push(copy);
      }
    }
    const page = path.join(into, 'report.html');
    run('report', ...inputs, '-o', page);
    assert.ok(statSync(page).size < 1.5e6, `the page is ${statSync(page).size} bytes`);

    const tab = await browser.newPage({ viewport: { width: 390, height: 844 } });
    await tab.goto(`file://${page}`);
    assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    const name = await tab.locator('td.name').first().boundingBox();
    assert.ok(name.width > 300, `the name cell is ${name.width} px wide`);
    const warm = tab.locator('tr', { hasText: 'a-warm-photograph-with-a-long-name-1.png' });
    assert.match(await warm.locator('.cast-mark').textContent(), /^cast \d+$/);
    assert.equal(await warm.getAttribute('data-verdict'), 'cast');
    assert.equal(await tab.locator('tr', { hasText: 'landscape-1.png' }).locator('.cast-mark').count(), 0);
    assert.match(await tab.locator('img').first().getAttribute('src'), /^data:image\/jpeg;base64,/);
    await tab.screenshot({ path: path.join(into, 'report-phone.png') });
    await tab.close();

    const out = path.join(into, 'fixed');
    mkdirSync(out);
    run('enhance', inputs[0], inputs[1], '--out-dir', out, '--report', path.join(into, 'enhanced.html'));
    const enhanced = await browser.newPage();
    await enhanced.goto(`file://${path.join(into, 'enhanced.html')}`);
    for (const input of inputs.slice(0, 2)) {
      const row = enhanced.locator('tr', { hasText: path.basename(input) });
      assert.equal(await row.locator('.output').textContent(), `written to ${path.join(out, path.basename(input))}`);
    }
    await enhanced.close();
  });
}

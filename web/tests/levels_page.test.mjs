// The levels page in a real browser: zuzuviz serve on a picture, the page
// in headless Chromium driven by Playwright, a drag of the white point,
// the preview and the histogram that follow, and Save, whose file must be
// the bytes `zuzuviz levels` writes at the same settings.  Exits 77 (a
// skip for CTest) with the reason when Playwright or a browser is missing.
//
//   ZUZUVIZ_TOOL=build/cli/zuzuviz ZUZUVIZ_WORK=/tmp/levels-page node web/tests/levels_page.test.mjs
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, accessSync, constants } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const SKIP = 77;

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(SKIP);
}

function findBrowser() {
  const candidates = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser',
                      '/usr/bin/google-chrome'].filter(Boolean);
  for (const candidate of candidates) {
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not this one
    }
  }
  return null;
}

const tool = process.env.ZUZUVIZ_TOOL;
const work = process.env.ZUZUVIZ_WORK;
if (!tool || !work) skip('set ZUZUVIZ_TOOL and ZUZUVIZ_WORK');
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed: run "npm ci" in web/tests (scripts/install-deps browser does)');
}
const browserPath = findBrowser();
if (!browserPath) skip('no Chromium found (set CHROMIUM, or install Debian\'s chromium)');

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

// The demo's faded landscape is the fixture: a picture with room to stretch.
const made = spawnSync(tool, ['demo', path.join(work, 'demo')], { encoding: 'utf8' });
assert.equal(made.status, 0, made.stderr);
const picture = path.join(work, 'faded.png');
const enlarged = spawnSync(tool, ['resample', '960x640', path.join(work, 'demo', 'sample.png'), '-o', picture],
                           { encoding: 'utf8' });
assert.equal(enlarged.status, 0, enlarged.stderr);
const original = readFileSync(picture);

// Starts the server and resolves with its address once it is printed.
function serve(files) {
  const child = spawn(tool, ['serve', ...files, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let printed = '';
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address printed: ${errors}`)), 30000);
    child.stdout.on('data', (chunk) => {
      printed += chunk;
      const found = printed.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{32})/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, url: found[0], port: Number(found[1]), token: found[2] });
      }
    });
    child.on('exit', (code) => reject(new Error(`serve ended with ${code}: ${errors}`)));
  });
}

function raw(port, requestPath, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    // With its length, as a browser sends a body: the server refuses chunked bodies.
    if (body) headers = { 'Content-Length': Buffer.byteLength(body), ...headers };
    const request = http.request({ host: '127.0.0.1', port, path: requestPath, method, headers }, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, text }));
    });
    request.on('error', reject);
    if (body) request.write(body);
    request.end();
  });
}

const server = await serve([picture]);
const browser = await chromium.launch({ executablePath: browserPath, headless: true });
after(async () => {
  await browser.close();
  server.child.kill('SIGINT');
});

test('the white point dragged: the preview and the histogram follow, and Save writes what levels writes', async () => {
  const page = await browser.newPage({ viewport: { width: 1300, height: 760 } });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(server.url);
  // Loaded: the first preview is in and the histogram has been drawn.
  await page.waitForFunction(() => document.getElementById('after').naturalWidth > 0 &&
                                   document.getElementById('timing').textContent !== '');
  assert.equal(new URL(page.url()).search, '', 'the token is taken out of the address bar');
  await page.screenshot({ path: path.join(work, 'levels-page-loaded.png') });

  const canvas = page.locator('#histogram');
  const before = await page.evaluate(() => ({
    image: document.getElementById('after').src,
    plot: document.getElementById('histogram').toDataURL(),
  }));
  assert.equal(await canvas.getAttribute('data-white'), '255');

  // The white handle sits under the plot's right end: layout of levels.js.
  const box = await canvas.boundingBox();
  const scale = box.width / 512;
  const handleX = box.x + (512 - 10) * scale;
  const handleY = box.y + (168 + 8) * scale;
  await page.mouse.move(handleX, handleY);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++) await page.mouse.move(handleX - 12 * step * scale, handleY);
  await page.mouse.up();

  const white = Number(await canvas.getAttribute('data-white'));
  assert.ok(white > 150 && white < 220, `white point ${white} after the drag`);
  await page.waitForFunction((old) => document.getElementById('after').src !== old, before.image);
  // Let the last preview of the drag arrive.
  await page.waitForFunction(() => document.getElementById('timing').dataset.pending !== 'true');
  const afterDrag = await page.evaluate(() => document.getElementById('histogram').toDataURL());
  assert.notEqual(afterDrag, before.plot, 'the histogram was redrawn');

  await page.click('#save');
  await page.waitForFunction(() => /Saved|Not saved/.test(document.getElementById('status').textContent));
  const status = await page.textContent('#status');
  assert.match(status, /^Saved faded-levels\.png beside the original/);
  // Before and after side by side, as the README shows the page.
  await page.click('[data-view=split]');
  assert.equal(await page.getAttribute('#stage', 'class'), 'split');
  await page.screenshot({ path: path.join(work, 'levels-page.png') });
  assert.deepEqual(problems, []);

  const saved = path.join(work, 'faded-levels.png');
  const expected = path.join(work, 'expected.png');
  const made = spawnSync(tool, ['levels', '--input', `0,${white}`, '--gamma', '1', '--output-levels', '0,255',
                                picture, '-o', expected], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  assert.ok(readFileSync(saved).equals(readFileSync(expected)), 'Save wrote the bytes of levels at the same settings');
  assert.ok(readFileSync(picture).equals(original), 'the original is untouched');
  await page.close();
});

test('requests without the token or with a path of their own are refused', async () => {
  const noToken = await raw(server.port, '/api/files');
  assert.equal(noToken.status, 403);
  const path_ = await raw(server.port, `/api/files/0/save?token=${server.token}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ path: path.join(work, 'elsewhere.png') }),
  });
  assert.equal(path_.status, 400);
  assert.equal(existsSync(path.join(work, 'elsewhere.png')), false);
});

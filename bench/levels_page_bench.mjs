// The levels page on a photo of 24 MPix: how long a handle's step takes to
// show (the histogram redrawn at once, the preview picture when the server's
// answer is on screen), a 1:1 crop, and Save, beside `zuzuviz levels` and
// ImageMagick writing the same levels in the same run.  A benchmark, not a
// test: it checks first that Save wrote the bytes of `zuzuviz levels`.
//
//   node bench/levels_page_bench.mjs --tool build/cli/zuzuviz \
//       --pictures build/bench/batch_pictures --work build/bench-page [--size 6000x4000] [--steps 40]
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: {
    tool: { type: 'string' }, pictures: { type: 'string' }, work: { type: 'string' },
    size: { type: 'string', default: '6000x4000' }, steps: { type: 'string', default: '40' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
  },
});
if (!options.tool || !options.pictures || !options.work) {
  console.error('usage: levels_page_bench.mjs --tool ZUZUVIZ --pictures BATCH_PICTURES --work DIR');
  process.exit(2);
}
const { chromium } = await import(new URL('../web/tests/node_modules/playwright-core/index.mjs', import.meta.url));
const [width, height] = options.size.split('x').map(Number);
const inputs = path.join(options.work, 'inputs');
mkdirSync(inputs, { recursive: true });
const made = spawnSync(options.pictures, [inputs, '1', String(width), String(height), '90'], { encoding: 'utf8' });
if (made.status !== 0) throw new Error(made.stderr);
const picture = path.join(inputs, 'batch-00.jpg');
const outputs = () => readdirSync(inputs).filter((name) => name !== 'batch-00.jpg');
for (const name of outputs()) rmSync(path.join(inputs, name));

function figures(name, times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  console.log(`${name.padEnd(44)} median ${at(0.5).toFixed(1).padStart(7)} ms   p90 ${at(0.9).toFixed(1).padStart(7)} ms` +
              `   max ${sorted[sorted.length - 1].toFixed(1).padStart(7)} ms   (${times.length} runs)`);
}

function timed(command, args) {
  const started = process.hrtime.bigint();
  const done = spawnSync(command, args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`${command}: ${done.stderr}`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const started = process.hrtime.bigint();
const server = spawn(options.tool, ['serve', picture, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve) => {
  let printed = '';
  server.stdout.on('data', (chunk) => {
    printed += chunk;
    const found = printed.match(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]{32})/);
    if (found) resolve({ url: found[0], port: Number(found[1]), token: found[2] });
  });
});
console.log(`${width} x ${height} JPEG (${(width * height / 1e6).toFixed(0)} MPix), serve loaded it in ` +
            `${(Number(process.hrtime.bigint() - started) / 1e6).toFixed(0)} ms`);

function post(route, body) {
  return new Promise((resolve, reject) => {
    const text = JSON.stringify(body);
    const started = process.hrtime.bigint();
    const request = http.request({ host: '127.0.0.1', port: address.port, path: route, method: 'POST',
                                   headers: { 'Content-Type': 'application/json', 'X-Zuzuviz-Token': address.token,
                                              'Content-Length': Buffer.byteLength(text) } }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks),
                                         ms: Number(process.hrtime.bigint() - started) / 1e6 }));
    });
    request.on('error', reject);
    request.end(text);
  });
}

const levels = { black: 0, white: 240, gamma: 1, outputBlack: 0, outputWhite: 255 };
const recipe = { source: 'levels', levels: { red: levels, green: levels, blue: levels } };

// Correct first: Save writes what `zuzuviz levels` writes.
const saved = await post('/api/files/0/save', recipe);
if (saved.status !== 200) throw new Error(saved.body.toString());
const expected = path.join(options.work, 'expected.jpg');
timed(options.tool, ['levels', '--input', '0,240', picture, '-o', expected, '--force']);
if (!readFileSync(path.join(inputs, 'batch-00-levels.jpg')).equals(readFileSync(expected))) {
  throw new Error('Save did not write the bytes of zuzuviz levels');
}
for (const name of outputs()) rmSync(path.join(inputs, name));

// A handle's steps in the browser, one at a time: the histogram redraws
// in the event itself; the preview shows when its picture is decoded.
const browser = await chromium.launch({ executablePath: options.chromium, headless: true });
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
await page.goto(address.url);
await page.waitForFunction(() => document.getElementById('after').naturalWidth > 0 &&
                                 document.getElementById('timing').dataset.pending === 'false');
await page.evaluate(() => {
  const canvas = document.getElementById('histogram');
  window.benchMoves = [];
  // After the page's own listener, which moves the handle and redraws.
  canvas.addEventListener('pointermove', (event) => {
    window.benchMoves.push({ at: event.timeStamp, drawn: performance.now() });
  });
});
const box = await page.locator('#histogram').boundingBox();
const scale = box.width / 512;
const y = box.y + 176 * scale;
let x = box.x + (512 - 10) * scale;
await page.mouse.move(x, y);
await page.mouse.down();
const drawn = [];
const shown = [];
for (let step = 0; step < Number(options.steps); step++) {
  const arrived = page.evaluate(() => new Promise((resolve) => {
    document.getElementById('after').addEventListener('load', () => {
      requestAnimationFrame(() => resolve(performance.now()));
    }, { once: true });
  }));
  x -= 2 * scale;
  await page.mouse.move(x, y);
  const on = await arrived;
  const move = await page.evaluate(() => window.benchMoves[window.benchMoves.length - 1]);
  drawn.push(move.drawn - move.at);
  shown.push(on - move.at);
}
await page.mouse.up();
figures('drag step: handle and histogram redrawn', drawn);
figures('drag step: preview picture on screen', shown);
await browser.close();

// 1:1: the visible area of a 1440 x 900 window, at places across the picture.
const area = (i) => ({ x: (i * 397) % (width - 880), y: (i * 211) % (height - 760), width: 880, height: 760 });
const cold = await post('/api/files/0/crop', { area: area(0), recipe });
console.log(`${'1:1 crop, the first (reads the picture)'.padEnd(44)} ${cold.ms.toFixed(1)} ms`);
const crops = [];
for (let i = 1; i <= 30; i++) {
  const answer = await post('/api/files/0/crop', { area: area(i), recipe });
  if (answer.status !== 200) throw new Error(answer.body.toString());
  crops.push(answer.ms);
}
figures('1:1 crop of 880 x 760 through the curves', crops);

// Save, and its peers on the same file and levels.
const saves = [];
const tool = [];
const magick = [];
const hasMagick = spawnSync('convert', ['-version'], { encoding: 'utf8' }).stdout.includes('ImageMagick');
for (let round = 0; round < 5; round++) {
  const answer = await post('/api/files/0/save', recipe);
  if (answer.status !== 200) throw new Error(answer.body.toString());
  saves.push(answer.ms);
  tool.push(timed(options.tool, ['levels', '--input', '0,240', picture, '-o', expected, '--force']));
  if (hasMagick) {
    magick.push(timed('convert', [picture, '-level', '0,94.12%', '-quality', '90', path.join(options.work, 'magick.jpg')]));
  }
  for (const name of outputs()) rmSync(path.join(inputs, name));
}
figures('Save of the 24 MPix JPEG (the page)', saves);
figures('zuzuviz levels, the same (a process)', tool);
if (hasMagick) figures('ImageMagick convert -level, the same', magick);
server.kill('SIGINT');
if (existsSync(expected)) rmSync(expected);

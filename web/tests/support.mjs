// What the browser tests share: the tool and its fixtures, one headless
// Chromium driven by Playwright, `zuzuviz serve` started on given pictures,
// the page opened and settled, and pixels of saved files read back in the
// browser.  A machine without Playwright or a browser skips (exit 77, a
// skip for CTest) with the reason.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { accessSync, constants, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const SKIP = 77;

export function skip(reason) {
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

export const tool = process.env.ZUZUVIZ_TOOL;
export const work = process.env.ZUZUVIZ_WORK;
if (!tool || !work) skip('set ZUZUVIZ_TOOL and ZUZUVIZ_WORK');
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed: run "npm ci" in web/tests (scripts/install-deps browser does)');
}
const browserPath = findBrowser();
if (!browserPath) skip('no Chromium found (set CHROMIUM, or install Debian\'s chromium)');

export function launchBrowser() {
  return chromium.launch({ executablePath: browserPath, headless: true });
}

// Runs the tool and returns its output; a failure fails the test.
export function run(...args) {
  const done = spawnSync(tool, args, { encoding: 'utf8' });
  assert.equal(done.status, 0, `zuzuviz ${args.join(' ')}: ${done.stderr}`);
  return done.stdout;
}

// A folder of its own for each test, so that saved names do not collide.
export function folder(name) {
  const made = path.join(work, name);
  rmSync(made, { recursive: true, force: true });
  mkdirSync(made, { recursive: true });
  return made;
}

// An 8-bit PNG of `width` x `height`, grey (1 channel) or RGB (3), each
// pixel's samples from `samples(x, y)`.
function png(width, height, channels, samples) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits
  header[9] = channels === 3 ? 2 : 0;  // RGB or grey
  const stride = width * channels + 1;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      [].concat(samples(x, y)).forEach((v, c) => { rows[y * stride + 1 + x * channels + c] = v; });
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// A grey scan: a ramp with a little texture.
function greyPng(width, height) {
  return png(width, height, 1, (x, y) => 60 + Math.floor(x / width * 120) + ((x * 7 + y * 3) % 9));
}

// A faded colour picture between black bars of 20 rows, with a black block
// in its middle that holds 6 % of the pixels inside the bars.
function framedPng() {
  return png(320, 220, 3, (x, y) => {
    if (y < 20 || y >= 200 || (x >= 130 && x < 190 && y >= 80 && y < 140)) return [0, 0, 0];
    const v = 70 + Math.floor(x / 320 * 100) + ((x * 7 + y * 3) % 11);
    return [v + 10, v, v - 15 + Math.floor(y / 220 * 30)];
  });
}

// The pictures the tests work on, made once: the demo's faded landscape
// (faded.png), the same with a strong warm cast (warm.png), a tall scan
// (tall.png), a grey scan (grey.png), a framed picture (framed.png) and a
// file that is no picture.
export const fixtures = (() => {
  const into = folder('fixtures');
  run('demo', path.join(into, 'demo'));
  const at = (name) => path.join(into, name);
  run('resample', '960x640', at('demo/sample.png'), '-o', at('faded.png'));
  // Stretched, then each channel squeezed into its own range: red 45..248,
  // green 30..212, blue 12..151.
  run('resample', '1200x800', at('demo/sample.png'), '-o', at('base.png'));
  run('enhance', at('base.png'), '-o', at('full.png'));
  run('levels', '--channel', 'r', '--input', '0,255', '--output-levels', '45,248', at('full.png'), '-o', at('r.png'));
  run('levels', '--channel', 'g', '--input', '0,255', '--output-levels', '30,212', at('r.png'), '-o', at('rg.png'));
  run('levels', '--channel', 'b', '--input', '0,255', '--output-levels', '12,151', at('rg.png'), '-o', at('warm.png'));
  run('rotate', '90', at('base.png'), '-o', at('turned.png'));
  run('resample', '800x2400', at('turned.png'), '-o', at('tall.png'));
  writeFileSync(at('grey.png'), greyPng(320, 200));
  writeFileSync(at('framed.png'), framedPng());
  writeFileSync(at('broken.png'), Buffer.from('this is not a picture at all\n'));
  return { faded: at('faded.png'), warm: at('warm.png'), base: at('base.png'), tall: at('tall.png'),
           grey: at('grey.png'), framed: at('framed.png'), broken: at('broken.png') };
})();

// Copies of fixtures into a test's folder, for the server to save beside.
export function copies(into, ...names) {
  return names.map((name) => {
    const target = path.join(into, path.basename(fixtures[name]));
    copyFileSync(fixtures[name], target);
    return target;
  });
}

// Every server started, so that a test that fails half-way leaves none
// running when the run ends.
const servers = new Set();
export function stopServers() {
  for (const child of servers) child.kill('SIGKILL');
}

// Starts the server and resolves once it printed its address.
export function serve(files) {
  const child = spawn(tool, ['serve', ...files, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  servers.add(child);
  child.once('exit', () => servers.delete(child));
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
        resolve({ child, url: found[0], port: Number(found[1]), token: found[2],
                  stop: () => new Promise((done) => { child.once('exit', done); child.kill('SIGINT'); }) });
      }
    });
    child.on('exit', (code) => reject(new Error(`serve ended with ${code}: ${errors}`)));
  });
}

// The page loaded and its first preview in; `problems` collects script
// errors, which a test expects to stay empty.
export async function openPage(browser, server, viewport = { width: 1440, height: 900 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(server.url);
  await loaded(page);
  return page;
}

export async function loaded(page) {
  await page.waitForFunction(() => document.getElementById('after').naturalWidth > 0 &&
                                   document.getElementById('timing').textContent !== '');
  await settled(page);
}

// Every preview asked for has come back.
export function settled(page) {
  return page.waitForFunction(() => document.getElementById('timing').dataset.pending !== 'true');
}

export function slider(page, name) {
  return page.getByRole('slider', { name, exact: true });
}

export async function value(page, name) {
  return Number(await slider(page, name).getAttribute('aria-valuenow'));
}

// Clicks a button and waits for the status line to change to a result.
export async function statusAfter(page, name, pattern) {
  await page.getByRole('button', { name, exact: true }).click();
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             pattern.source);
  return page.textContent('#status');
}

export function sameBytes(a, b) {
  return readFileSync(a).equals(readFileSync(b));
}

// Figures of pictures read in the browser (on a page of their own, so
// that nothing of the levels page is in the way): each channel's mean, the
// mean difference between two pictures of one size, and chosen pixels.
export async function measure(browser, files, points = []) {
  const page = await browser.newPage();
  const sources = files.map((file) => `data:image/png;base64,${readFileSync(file).toString('base64')}`);
  const figures = await page.evaluate(async ({ sources, points }) => {
    const read = async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, canvas.width, canvas.height);
    };
    const pictures = [];
    for (const source of sources) pictures.push(await read(source));
    const means = pictures.map((p) => {
      const sums = [0, 0, 0];
      for (let i = 0; i < p.data.length; i += 4) { sums[0] += p.data[i]; sums[1] += p.data[i + 1]; sums[2] += p.data[i + 2]; }
      return sums.map((s) => s / (p.data.length / 4));
    });
    let difference = null;
    if (pictures.length === 2 && pictures[0].data.length === pictures[1].data.length) {
      let sum = 0;
      for (let i = 0; i < pictures[0].data.length; i++) {
        if (i % 4 !== 3) sum += Math.abs(pictures[0].data[i] - pictures[1].data[i]);
      }
      difference = sum / (pictures[0].data.length / 4 * 3);
    }
    const pixels = points.map(([x, y]) => pictures.map((p) => {
      const at = (y * p.width + x) * 4;
      return [p.data[at], p.data[at + 1], p.data[at + 2]];
    }));
    return { means, difference, pixels, sizes: pictures.map((p) => [p.width, p.height]) };
  }, { sources, points });
  await page.close();
  return figures;
}

// Is a saved PNG grey (colour type 0 or 4 in its header)?
export function isGreyPng(file) {
  const bytes = readFileSync(file);
  return bytes[25] === 0 || bytes[25] === 4;
}

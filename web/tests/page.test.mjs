// page.test.mjs: the page in a real browser: build-web/site/ served on
// 127.0.0.1, Debian's chromium headless through playwright-core. Run by
// ./test.sh after ./web.sh build; OMSS_CHROMIUM names another chromium.
import assert from 'node:assert/strict';
import { accessSync, constants, promises as fs } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../../build-web/site');
const W = 480, H = 272;

// The header of every snapshot, as the desktop's SDL 1.2 writes it for the
// 480 x 272 screen: 54 bytes of headers, then 272 rows of 1,440 bytes.
const SNAPSHOT_HEADER = Buffer.from(
  '424d36fa0500000000003600000028000000e0010000100100000100180000000000' +
  '00fa050000000000000000000000000000000000', 'hex');

function chromiumPath() {
  if (process.env.OMSS_CHROMIUM)
    return process.env.OMSS_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(':')) {
    const candidate = path.join(folder || '.', 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('no chromium on PATH (apt-get install chromium, or set OMSS_CHROMIUM)');
}

let server, browser, base;

before(async () => {
  await fs.access(path.join(site, 'index.html')); // ./web.sh build makes it
  server = await serve(site, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    // Without the networking flags it tries to reach services this machine can't.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page, running, in a fresh profile; close() checks that the page's
// console held no error and nothing was thrown.
async function open(t, init) {
  const context = await browser.newContext({ acceptDownloads: true, hasTouch: true, viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  page.on('pageerror', (error) => problems.push(error.message));
  await page.addInitScript(() => {
    // Bytes handed to the test as base64: far quicker than arrays of numbers.
    window.base64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
  });
  if (init)
    await page.addInitScript(init);
  await page.goto(base);
  await page.waitForFunction(() => window.omss?.state === 'running');
  t.after(() => context.close());
  return {
    page,
    done: () => assert.deepEqual(problems, [], 'errors in the page'),
  };
}

const drift = (page) => page.locator('.pad [aria-pressed="true"]').getAttribute('aria-label');

async function waitForDrift(page, name) {
  await page.waitForFunction((n) => document.querySelector('.pad [aria-pressed="true"]')?.ariaLabel === n, name);
  assert.equal(await drift(page), name);
}

const bytesIn = async (page, script, arg) => Buffer.from(await page.evaluate(script, arg), 'base64');
const screenPixels = (page) => bytesIn(page, () => base64(omss.screen.data));

// The red, green, blue of a 24-bit bottom-up BMP of 480 x 272, row by row from the top.
function bmpRgb(bytes) {
  const out = Buffer.alloc(W * H * 3);
  for (let y = 0; y < H; ++y) {
    const row = 54 + (H - 1 - y) * W * 3;
    for (let x = 0; x < W; ++x)
      for (let c = 0; c < 3; ++c)
        out[(y * W + x) * 3 + c] = bytes[row + 3 * x + 2 - c];
  }
  return out;
}

function rgbOf(rgba) {
  const out = Buffer.alloc(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3)
    rgba.copy(out, j, i, i + 3);
  return out;
}

const same = (a, b, message) => assert.ok(Buffer.compare(a, b) === 0, message);
const differ = (a, b, message) => assert.ok(Buffer.compare(a, b) !== 0, message);

test('the effect runs at about the display rate, on a canvas at a whole scale, with the page around it', async (t) => {
  const { page, done } = await open(t);
  const first = await screenPixels(page);
  const start = await page.evaluate(() => [omss.frames, performance.now()]);
  await page.waitForTimeout(3000);
  const end = await page.evaluate(() => [omss.frames, performance.now()]);
  const fps = (end[0] - start[0]) / ((end[1] - start[1]) / 1000);
  assert.ok(fps >= 30 && fps <= 90, `${fps.toFixed(1)} frames a second; headless chromium refreshes at 60`);
  differ(await screenPixels(page), first, 'the frames change');

  const box = await page.locator('canvas').boundingBox();
  assert.equal(box.width % W, 0);
  assert.equal(box.width / W, box.height / H, 'square pixels');
  assert.equal(await page.locator('canvas').evaluate((c) => getComputedStyle(c).imageRendering), 'pixelated');
  assert.equal(await page.locator('h1').textContent(), 'omss');
  assert.match(await page.locator('.controls').textContent(), /T, O, X.*S.*Escape/s);
  for (const name of ['Triangle', 'Circle', 'Cross', 'Square'])
    assert.ok(await page.getByRole('button', { name, exact: true }).isEnabled(), name);
  done();
});

test('keys and on-screen buttons choose the drift; Escape ends the run and the page says so', async (t) => {
  const { page, done } = await open(t);
  assert.equal(await drift(page), 'Triangle', 'red at start');
  await page.keyboard.press('o');
  await waitForDrift(page, 'Circle');
  await page.getByRole('button', { name: 'Cross', exact: true }).click();
  await waitForDrift(page, 'Cross');
  await page.keyboard.press('t');
  await waitForDrift(page, 'Triangle');
  await page.getByRole('button', { name: 'Circle', exact: true }).tap();
  await waitForDrift(page, 'Circle');

  const box = await page.locator('canvas').boundingBox();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => omss.state === 'ended');
  await page.getByText('The run has ended.').waitFor();
  const frames = await page.evaluate(() => omss.frames);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => omss.frames), frames, 'no frame after the end');
  assert.deepEqual(await page.locator('canvas').boundingBox(), box, 'the canvas stays where it was');
  done();
});

test('a gamepad drives the buttons in the handheld layout from when the browser reports it', async (t) => {
  const { page, done } = await open(t, () => {
    // A pad in the standard layout that the test presses through window.pad.
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.pad = { id: 'test pad', index: 0, mapping: 'standard', connected: true, buttons, axes: [0, 0, 0, 0] };
    navigator.getGamepads = () => [window.pad.connected ? window.pad : null];
  });
  const hold = (standard, down) => page.evaluate(([b, d]) => { window.pad.buttons[b].pressed = d; }, [standard, down]);
  await page.evaluate(() => {
    const event = new Event('gamepadconnected');
    event.gamepad = window.pad;
    window.dispatchEvent(event);
  });
  for (const [standard, name] of [[1, 'Circle'], [0, 'Cross'], [3, 'Triangle']]) {
    await hold(standard, true);
    await waitForDrift(page, name);
    await hold(standard, false);
  }
  const download = page.waitForEvent('download');
  await hold(2, true); // left: Square
  assert.equal((await download).suggestedFilename(), 'omss1.bmp');
  done();
});

test('snapshots are the frame on screen as the next omss<N>.bmp; one that fails says so', async (t) => {
  const { page, done } = await open(t, () => {
    // What the screen held when a download was made, and the notices shown.
    window.seen = { saved: [], notices: [] };
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.seen.saved.push(window.base64(window.omss.screen.data));
      return make(blob);
    };
    document.addEventListener('DOMContentLoaded', () => {
      const show = Module.omssShow;
      Module.omssShow = (...args) => {
        show(...args);
        const data = window.omss.screen.data;
        const colours = new Set();
        let black = 0;
        for (let i = 0; i < data.length; i += 4) {
          const c = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
          black += c === 0;
          if (colours.size < 8)
            colours.add(c);
        }
        if (black > data.length / 4 * 0.9)
          window.seen.notices.push([...colours].sort((a, b) => a - b));
      };
    });
  });
  const box = await page.locator('canvas').boundingBox();
  for (const name of ['omss1.bmp', 'omss2.bmp']) {
    const download = page.waitForEvent('download');
    await page.keyboard.press('s');
    const file = await download;
    assert.equal(file.suggestedFilename(), name);
    const bytes = await fs.readFile(await file.path());
    assert.equal(bytes.length, 391734);
    assert.deepEqual(bytes.subarray(0, 54), SNAPSHOT_HEADER);
    const screen = await bytesIn(page, () => window.seen.saved.at(-1));
    same(bmpRgb(bytes), rgbOf(screen), `${name} holds the frame on screen`);
  }
  // Each notice is shown twice: by the snapshot, then at the end of the pass.
  await page.waitForFunction(() => window.seen.notices.length >= 5);
  const notices = await page.evaluate(() => window.seen.notices);
  assert.deepEqual(notices, [[0, 0xff0000], ...Array(4).fill([0, 0xffffff])],
                   '"Loading..." in red on black, then "Snap Shot Saved." in white');

  await page.evaluate(() => Module.FS.chmod('/omss', 0o555));
  await page.keyboard.press('s');
  await page.getByText('omss: couldn\'t save omss3.bmp in /omss: not allowed (Permission denied)').waitFor();
  await page.waitForFunction(() => window.seen.notices.length >= 7);
  assert.deepEqual((await page.evaluate(() => window.seen.notices)).slice(5), Array(2).fill([0, 0xff0000]),
                   '"Snap Shot Failed." in red');
  assert.equal(await page.evaluate(() => window.seen.saved.length), 2, 'no download for a failed snapshot');
  assert.deepEqual(await page.locator('canvas').boundingBox(), box, 'messages leave the canvas where it was');
  done();
});

test('own pictures are filled to 480 x 272, repeated in order, and a bad file changes nothing', async (t) => {
  const { page, done } = await open(t);
  // Two PNGs made in the page: one of exactly 480 x 272 (every pixel must
  // stay), one of another shape; both of pixels from a fixed sequence.
  const [exact, wide] = await page.evaluate(async ([w, h]) => {
    const make = async (width, height, seed) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const g = canvas.getContext('2d');
      const image = g.createImageData(width, height);
      let s = seed;
      for (let i = 0; i < image.data.length; ++i) {
        s = (s * 1103515245 + 12345) >>> 0;
        image.data[i] = i % 4 === 3 ? 255 : s >>> 24;
      }
      g.putImageData(image, 0, 0);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
      return { rgba: base64(image.data), png: base64(new Uint8Array(await blob.arrayBuffer())) };
    };
    return [await make(w, h, 1), await make(w * 2, h, 2)];
  }, [W, H]);
  const png = (name, picture) => ({ name, mimeType: 'image/png', buffer: Buffer.from(picture.png, 'base64') });
  const bmp = (n) => bytesIn(page, (i) => base64(Module.FS.readFile(`/omss/img${i}.bmp`)), n);
  const chooser = page.getByLabel('Your pictures');

  await page.keyboard.press('x');
  await waitForDrift(page, 'Cross');
  await chooser.setInputFiles([png('exact.png', exact)]);
  await page.getByText('Running, from exact.png.').waitFor();
  const first = await bmp(1);
  assert.equal(first.length, 391734);
  same(bmpRgb(first), rgbOf(Buffer.from(exact.rgba, 'base64')), 'an image of 480 x 272 keeps every pixel');
  for (const n of [2, 3, 4])
    same(await bmp(n), first, `img${n}.bmp repeats the one picture`);
  assert.equal(await drift(page), 'Cross', 'the drift colour it had');
  const frames = await page.evaluate(() => omss.frames);
  await page.waitForFunction((f) => omss.frames > f + 10, frames);

  await chooser.setInputFiles([png('a.png', exact), png('b.png', wide), png('c.png', exact)]);
  await page.getByText('Running, from a.png, b.png, c.png.').waitFor();
  const pictures = [await bmp(1), await bmp(2), await bmp(3), await bmp(4)];
  assert.equal(pictures[1].length, 391734, 'the wide one, filled and cut to 480 x 272');
  differ(pictures[1], pictures[0], 'the second is the wide one');
  same(pictures[3], pictures[0], 'four from three: the first again');

  await chooser.setInputFiles([png('d.png', exact), { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') }]);
  await page.getByText(/notes\.png can't be read as a picture: .+ The effect goes on as it was\./).waitFor();
  for (let n = 1; n <= 4; ++n)
    same(await bmp(n), pictures[n - 1], `img${n}.bmp is as it was`);
  assert.equal(await page.evaluate(() => omss.state), 'running');
  done();
});

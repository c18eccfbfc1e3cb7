// page.test.mjs: the page in a real browser: build-web/site/ served on
// 127.0.0.1, Debian's chromium headless through playwright-core. Run by
// ./test.sh after ./web.sh build; OMSS_CHROMIUM names another chromium.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { accessSync, constants, promises as fs } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import zlib from 'node:zlib';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(here, '../../build-web/site');
// The desktop's tools, to hold the page's pictures against: ./test.sh builds build/.
const mkpictures = path.resolve(here, '../../build/mkpictures');
const ownPictures = path.resolve(here, '../../tools/own-pictures');
const run = promisify(execFile);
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

let server, browser, base, launching;

before(async () => {
  await fs.access(path.join(site, 'index.html')); // ./web.sh build makes it
  server = await serve(site, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  launching = {
    executablePath: chromiumPath(),
    // Without the networking flags it tries to reach services this machine can't.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  };
  browser = await chromium.launch(launching);
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page, running, in a fresh profile (options for the browser
// context; options.profile: a folder to keep it in, a browser of its own), or
// as it is at another address (url); done() checks that the page's console
// held no error, nothing was thrown and every message in the page ends with a
// full stop.
async function open(t, init, options = {}, url = null) {
  const { profile, ...rest } = options;
  const settings = { acceptDownloads: true, hasTouch: true, viewport: { width: 1200, height: 900 }, ...rest };
  const context = profile
    ? await chromium.launchPersistentContext(profile, { ...launching, ...settings })
    : await browser.newContext(settings);
  const page = context.pages()[0] ?? await context.newPage();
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
  t.after(() => context.close());
  await page.goto(url ?? base);
  if (!url)
    await page.waitForFunction(() => window.omss?.state === 'running');
  return {
    page,
    context,
    done: async () => {
      assert.deepEqual(problems, [], 'errors in the page');
      for (const line of await page.locator('#messages p').allTextContents())
        assert.match(line, /[.!?]$/, 'a message ends as a sentence does');
    },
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

// Goes on past the warning about pictures that flash, which must be shown.
async function goOn(page) {
  await page.locator('#warning').waitFor();
  await page.getByRole('button', { name: 'Show them' }).click();
}

test('the effect runs at about the display rate, on a canvas at an integer scale, with the page around it', async (t) => {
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
  await done();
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
  await done();
});

test('a gamepad drives the buttons in the handheld layout from when the browser reports it, as on the desktop', async (t) => {
  const { page, done } = await open(t, () => {
    // A pad that the test presses through window.pad.
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.pad = { id: 'test pad', index: 0, mapping: 'standard', connected: true, buttons, axes: [0, 0, 0, 0] };
    navigator.getGamepads = () => [window.pad.connected ? window.pad : null];
  });
  const hold = (index, down) => page.evaluate(([b, d]) => { window.pad.buttons[b].pressed = d; }, [index, down]);
  await page.evaluate(() => {
    const event = new Event('gamepadconnected');
    event.gamepad = window.pad;
    window.dispatchEvent(event);
  });
  // The standard layout's 0 bottom, 1 right, 2 left, 3 top; a pad without it
  // (mapping '') is numbered as Linux numbers it, which the desktop's SDL reads
  // in the same order.
  for (const [mapping, n] of [['standard', 1], ['', 2]]) {
    await page.evaluate((m) => { window.pad.mapping = m; }, mapping);
    for (const [index, name] of [[1, 'Circle'], [0, 'Cross'], [3, 'Triangle']]) {
      await hold(index, true);
      await waitForDrift(page, name);
      await hold(index, false);
    }
    const download = page.waitForEvent('download');
    await hold(2, true); // left: Square
    assert.equal((await download).suggestedFilename(), `omss${n}.bmp`, `${mapping || 'no'} mapping`);
    await hold(2, false);
  }
  await done();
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
  await done();
});

test('own pictures are filled to 480 x 272, repeated in order, and a bad file changes nothing', async (t) => {
  const { page, done } = await open(t);
  await page.getByLabel('Keep the full range').check(); // every pixel as it came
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
  await goOn(page); // random bytes at their full range flash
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
  await goOn(page);
  await page.getByText('Running, from a.png, b.png, c.png.').waitFor();
  const pictures = [await bmp(1), await bmp(2), await bmp(3), await bmp(4)];
  assert.equal(pictures[1].length, 391734, 'the wide one, filled and cut to 480 x 272');
  differ(pictures[1], pictures[0], 'the second is the wide one');
  same(pictures[3], pictures[0], 'four from three: the first again');

  await chooser.setInputFiles([png('d.png', exact), { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') }]);
  await page.getByText(/notes\.png can't be read as a picture: .+ The effect goes on as it was\./).waitFor();
  assert.equal(await page.locator('#chosen').textContent(), 'd.png, notes.png: not used. In use: a.png, b.png, c.png.');
  for (let n = 1; n <= 4; ++n)
    same(await bmp(n), pictures[n - 1], `img${n}.bmp is as it was`);
  assert.equal(await page.evaluate(() => omss.state), 'running');
  await done();
});

test('opened as a file, the page says that it needs a web server and how to start one', async (t) => {
  const { page, done } = await open(t, null, {}, pathToFileURL(path.join(site, 'index.html')).href);
  await page.getByText(/^This page needs a web server: .*\.\/web\.sh serves it at http:\/\/127\.0\.0\.1:8000\//).waitFor();
  assert.equal(await page.evaluate(() => omss.state), 'stopped');
  for (const name of ['Triangle', 'Start again'])
    assert.ok(await page.getByRole('button', { name, exact: true }).isDisabled(), name);
  await done();
});

// Starts web/serve.mjs on folder in a child process, as someone who can't read
// a file of mode 000: as root anyone could, so the server then runs as nobody.
async function startServer(t, folder) {
  const own = await fs.mkdtemp(path.join(os.tmpdir(), 'omss-serve-'));
  t.after(() => fs.rm(own, { recursive: true, force: true }));
  await fs.copyFile(path.join(here, '../serve.mjs'), path.join(own, 'serve.mjs'));
  await fs.chmod(own, 0o755);
  const command = [process.execPath, path.join(own, 'serve.mjs'), folder, '0'];
  const child = process.getuid?.() === 0
    ? spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', ...command])
    : spawn(command[0], command.slice(1));
  t.after(() => child.kill());
  let said = '';
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (text) => {
      const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(said += text);
      if (found)
        resolve(found[0]);
    });
    child.stderr.on('data', (text) => { said += text; });
    child.on('exit', (code) => reject(new Error(`serve.mjs ended (${code}): ${said}`)));
  });
  return { address, child };
}

// The status of a request sent as written, without the browser tidying its path.
const rawStatus = (address, target) => new Promise((resolve, reject) => {
  const { hostname, port } = new URL(address);
  http.get({ hostname, port, path: target }, (response) => {
    response.resume();
    resolve(response.statusCode);
  }).on('error', reject);
});

test('the server serves only what lies inside its folder once links are resolved, and stays up', async (t) => {
  const top = await fs.mkdtemp(path.join(os.tmpdir(), 'omss-site-'));
  t.after(() => fs.rm(top, { recursive: true, force: true }));
  const site = path.join(top, 'site');
  await fs.mkdir(path.join(site, 'sub'), { recursive: true });
  await fs.writeFile(path.join(site, 'index.html'), '<!doctype html><title>in</title><p>inside</p>');
  await fs.writeFile(path.join(site, 'sub', 'page.html'), '<!doctype html><title>sub</title>');
  await fs.writeFile(path.join(top, 'outside.html'), '<!doctype html><title>out</title>');
  await fs.writeFile(path.join(site, 'secret.html'), 'not for anyone');
  await fs.symlink('sub/page.html', path.join(site, 'inside.html'));
  await fs.symlink('/', path.join(site, 'root'));
  await fs.symlink('/etc/passwd', path.join(site, 'passwd.html'));
  await fs.symlink('../outside.html', path.join(site, 'sibling.html'));
  execFileSync('mkfifo', [path.join(site, 'pipe.html')]);
  await fs.chmod(path.join(site, 'secret.html'), 0o000);
  for (const folder of [top, site, path.join(site, 'sub')])
    await fs.chmod(folder, 0o755);
  await fs.chmod(path.join(top, 'outside.html'), 0o644);

  const { address, child } = await startServer(t, site);
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  const cases = [
    ['/', 200], ['/inside.html', 200], ['/sub/page.html', 200],
    ['/root/etc/passwd', 403], ['/passwd.html', 403], ['/sibling.html', 403], // links out of the folder
    ['/secret.html', 403], // can't be read
    ['/pipe.html', 404], ['/sub', 404], ['/missing.html', 404], ['/%E0%A4%A', 404], // not a file, or no name
    ['/', 200],
  ];
  for (const [target, status] of cases)
    assert.equal((await page.goto(address + target.slice(1))).status(), status, target);
  // Dot segments are taken off as a URL's are, so these name site/outside.html.
  for (const target of ['/../outside.html', '/sub/../../outside.html', '/%2e%2e/outside.html'])
    assert.equal(await rawStatus(address, target), 404, target);
  assert.match(await (await page.goto(address)).text(), /inside/, 'still serving after every failure');
  assert.equal(child.exitCode, null, 'the server is still running');
});

// One kept-alive connection, read as it comes: ask() sends a GET and resolves
// with the status line, the length announced, how many bytes of the body came
// and whether the server then closed; meanwhile() runs with the reading
// paused, once the headers are in. Nothing waits past the deadline.
function connection(t, address) {
  const { hostname, port } = new URL(address);
  const socket = net.connect(Number(port), hostname);
  t.after(() => socket.destroy());
  let held = Buffer.alloc(0), closed = false, wake = () => {};
  socket.on('data', (bytes) => {
    held = Buffer.concat([held, bytes]);
    wake();
  });
  socket.on('close', () => {
    closed = true;
    wake();
  });
  socket.on('error', () => {});
  const until = (done) => new Promise((resolve, reject) => {
    const deadline = setTimeout(() => reject(new Error('no answer within 60 s')), 60000);
    (wake = () => (done() || closed) && (clearTimeout(deadline), resolve()))();
  });
  return async (target, meanwhile) => {
    socket.write(`GET ${target} HTTP/1.1\r\nHost: ${hostname}\r\n\r\n`);
    await until(() => held.includes('\r\n\r\n'));
    const end = held.indexOf('\r\n\r\n') + 4;
    const head = held.subarray(0, end).toString('latin1');
    held = held.subarray(end);
    const length = Number(/\r\ncontent-length: *(\d+)/i.exec(head)?.[1]);
    if (meanwhile) {
      socket.pause();
      await meanwhile();
      socket.resume();
    }
    let body = 0;
    await until(() => {
      const taken = Math.min(held.length, length - body); // the body's bytes aren't kept
      body += taken;
      held = held.subarray(taken);
      return body === length;
    });
    return { status: head.slice(0, head.indexOf('\r\n')), length, body, closed };
  };
}

test('the server sends the length it announced, also of a file that grows or shrinks while it is sent', async (t) => {
  const folder = await tempFolder(t, 'omss-changing-');
  await fs.writeFile(path.join(folder, 'small.txt'), 'small\n');
  const server = await serve(folder, 0);
  server.keepAliveTimeout = 0; // no idle connection is closed: only a cut answer closes one
  t.after(() => server.close());
  const address = `http://127.0.0.1:${server.address().port}/`;
  // Far more than the connection's buffers hold, so that the file changes
  // while the server is still reading it.
  const SIZE = 128 << 20;
  for (const [how, change, complete] of [
    ['grows', (file) => fs.appendFile(file, 'more bytes than were announced'), true],
    ['shrinks', (file) => fs.truncate(file, 1 << 20), false],
  ]) {
    const file = path.join(folder, `${how}.bin`);
    await fs.writeFile(file, '');
    await fs.truncate(file, SIZE); // sparse: no disk written
    const ask = connection(t, address);
    const first = await ask(`/${how}.bin`, () => change(file));
    assert.equal(first.status, 'HTTP/1.1 200 OK', how);
    assert.equal(first.length, SIZE, how);
    if (complete) {
      assert.equal(first.body, SIZE, `${how}: the body is as long as announced`);
      const second = await ask('/small.txt');
      assert.equal(second.status, 'HTTP/1.1 200 OK', `${how}: the next answer on the connection is complete`);
      assert.equal(second.body, 6);
    } else {
      assert.ok(first.closed && first.body < SIZE, `${how}: the answer is cut, and the connection closed, not left waiting`);
      const again = await connection(t, address)('/small.txt');
      assert.equal(again.status, 'HTTP/1.1 200 OK', `${how}: the server goes on`);
    }
  }
});

// What ./web.sh ARGS... says and its exit status, or, once it serves, what it said.
function webSh(t, ...args) {
  const child = spawn(path.resolve(here, '../../web.sh'), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.kill());
  let said = '';
  child.stdout.on('data', (text) => { said += text; });
  child.stderr.on('data', (text) => { said += text; });
  return new Promise((resolve) => {
    child.stdout.on('data', () => /^serving .* at http:/m.test(said) && resolve({ said, status: null }));
    child.on('exit', (code, signal) => resolve({ said, status: code ?? signal }));
  });
}

// A port that nothing listens on, or (held) one that this process holds.
async function port(t, held) {
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  const { port: number } = holder.address();
  if (held)
    t.after(() => holder.close());
  else
    await new Promise((resolve) => holder.close(resolve));
  return number;
}

test('web.sh serves on the port it is given, and says so when that port is busy', async (t) => {
  for (const bad of [['abc'], ['70000'], ['--port'], ['8080', '8081'], ['build', '8080']]) {
    const { said, status } = await webSh(t, ...bad);
    assert.equal(status, 2, bad.join(' '));
    assert.match(said, /^usage: web\.sh \[build \| \[--port\] PORT\]/m, bad.join(' '));
  }
  const busy = await port(t, true);
  const refused = await webSh(t, String(busy));
  assert.equal(refused.status, 1);
  assert.match(refused.said, new RegExp(`^web\\.sh: port ${busy} is busy: another program listens on 127\\.0\\.0\\.1:${busy}\\. `
    + `\\./web\\.sh PORT serves the page on another port, as \\./web\\.sh 8080\\.$`, 'm'));

  const free = await port(t, false);
  const serving = await webSh(t, '--port', String(free));
  assert.equal(serving.status, null, serving.said);
  assert.match(serving.said, new RegExp(`^serving build-web/site at http://127\\.0\\.0\\.1:${free}/`, 'm'));
  assert.equal(await rawStatus(`http://127.0.0.1:${free}/`, '/'), 200);
});

test('a burst of snapshots reaches the browser complete, as the status says, and leaves nothing in memory', async (t) => {
  const { page, done } = await open(t, () => {
    // Every text the snapshot line shows, in order.
    window.snapshotTexts = [];
    // and the snapshots the program has saved.
    window.saves = 0;
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('snapshots');
      new MutationObserver(() => window.snapshotTexts.push(line.textContent))
        .observe(line, { childList: true, characterData: true, subtree: true });
      const offer = Module.omssOffer;
      Module.omssOffer = (name) => {
        window.saves++;
        return offer(name);
      };
    });
  });
  const files = () => page.evaluate(() => Module.FS.readdir('/omss').filter((name) => !name.startsWith('.')).sort());
  const before = await files();
  const names = [];
  const arrived = [];
  page.on('download', (download) => {
    names.push(download.suggestedFilename());
    arrived.push(download.path().then((file) => fs.stat(file)));
  });
  // Each press once the program has saved the one before, as fast as it
  // takes them (presses beyond what its frames can use are dropped): more
  // than ten a second.
  const presses = 25;
  const started = await page.evaluate(() => performance.now());
  for (let i = 1; i <= presses; ++i) {
    await page.keyboard.press('s');
    await page.waitForFunction((n) => window.saves === n, i, { polling: 'raf' });
  }
  const rate = presses / ((await page.evaluate(() => performance.now()) - started) / 1000);
  t.diagnostic(`${presses} snapshots at ${rate.toFixed(1)} a second`);
  const all = Array.from({ length: presses }, (_, i) => `omss${i + 1}.bmp`);
  await page.getByText(`${presses} snapshots given to your browser as downloads, the last omss${presses}.bmp.`,
                       { exact: true }).waitFor({ timeout: 30000 });
  assert.deepEqual(names, all, 'every snapshot, in order');
  for (const stat of await Promise.all(arrived))
    assert.equal(stat.size, 391734);
  const given = (await page.evaluate(() => window.snapshotTexts))
    .map((text) => /^(\d+) snapshots? given[^;]*\b(omss\d+\.bmp)/.exec(text))
    .filter(Boolean).map(([, count, last]) => [Number(count), last]);
  assert.deepEqual([...new Map(given).entries()], all.map((name, i) => [i + 1, name]),
                   'the status counted each download as it was given, and only then');
  assert.deepEqual(await files(), before, 'no snapshot is left in the page\'s files');

  // One the page can't keep fails as the program's own failures do, and uses its number up.
  await page.evaluate(() => {
    const make = URL.createObjectURL;
    URL.createObjectURL = () => {
      URL.createObjectURL = make;
      throw new Error('no room for it');
    };
  });
  await page.keyboard.press('s');
  await page.getByText(`omss: couldn't save omss${presses + 1}.bmp: the page couldn't keep it for downloading: no room for it.`,
                       { exact: true }).waitFor();
  const next = page.waitForEvent('download');
  await page.keyboard.press('s');
  assert.equal((await next).suggestedFilename(), `omss${presses + 2}.bmp`);
  assert.deepEqual(await files(), before);
  await done();
});

const nextFrame = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));

// Canvas and page at one size: the canvas's scale, and where things are.
const layout = (page) => page.evaluate(() => {
  const box = (element) => element.getBoundingClientRect().toJSON();
  const style = getComputedStyle(document.querySelector('main'));
  return {
    width: innerWidth, height: innerHeight,
    room: document.querySelector('main').clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
    scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight,
    canvas: box(document.querySelector('canvas')),
    rendering: getComputedStyle(document.querySelector('canvas')).imageRendering,
    buttons: [...document.querySelectorAll('.pad button, .actions button')].filter((b) => !b.hidden)
      .map((b) => [b.textContent, box(b)]),
    choices: [...document.querySelectorAll('#look, .chooser, .option')].map((c) => [c.textContent.trim(), box(c)]),
    keys: [...document.querySelectorAll('.keys')].some((k) => k.getClientRects().length > 0),
  };
});

test('on phones, upright and on their side, the canvas fits and the buttons are in view; no keys are told of', async (t) => {
  const { page, done } = await open(t, null, { isMobile: true, deviceScaleFactor: 2, viewport: { width: 360, height: 740 } });
  for (const [width, height] of [[320, 568], [360, 740], [412, 915], [568, 320], [740, 360], [915, 412], [320, 568]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
    await nextFrame(page); // resize events come before it
    const at = await layout(page);
    const where = `${width} x ${height}`;
    const scale = at.canvas.width / W;
    assert.ok(Math.abs(at.canvas.height - H * scale) <= 1, `${where}: square pixels`);
    assert.ok(at.scrollWidth <= width, `${where}: nothing out to the side`);
    assert.ok(at.canvas.left >= 0 && at.canvas.right <= width && at.canvas.bottom <= height, `${where}: the canvas in view`);
    if (scale >= 1) {
      assert.equal(scale, Math.floor(scale), `${where}: an integer scale`);
      assert.equal(at.rendering, 'pixelated');
    } else {
      assert.equal(at.rendering, 'auto', `${where}: below 1x, smoothed`);
    }
    if (height > width) // upright, narrower than 1x: the width decides
      assert.equal(at.canvas.width, Math.floor(at.room), `${where}: as wide as the page`);
    for (const [name, box] of at.buttons) {
      assert.ok(box.left >= 0 && box.right <= width && box.top >= 0 && box.bottom <= height, `${where}: ${name} in view`);
      if (width > height)
        assert.ok(box.left > at.canvas.right, `${where}: ${name} beside the canvas`);
    }
    for (const [name, box] of at.choices) // below, a scroll away
      assert.ok(box.left >= 0 && box.right <= width && box.width > 0, `${where}: ${name} across the page`);
    assert.equal(at.keys, false, `${where}: no keys told of`);
  }
  await page.getByRole('button', { name: 'Circle', exact: true }).tap();
  await waitForDrift(page, 'Circle');
  await done();
});

test('in a desktop\'s windows the page fits, every control in view, with the canvas at the largest integer scale', async (t) => {
  const { page, done } = await open(t, null, { hasTouch: false, viewport: { width: 1280, height: 800 } });
  for (const [width, height, scale] of [[1280, 800, 2], [1366, 768, 2], [1920, 1080, 3], [1024, 768, 1]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
    await nextFrame(page);
    const at = await layout(page);
    const where = `${width} x ${height}`;
    assert.deepEqual([at.canvas.width, at.canvas.height], [W * scale, H * scale], `${where}: ${scale}x`);
    assert.ok(at.scrollHeight <= height && at.scrollWidth <= width, `${where}: the page fits`);
    for (const [name, box] of [...at.buttons, ...at.choices])
      assert.ok(box.left >= 0 && box.right <= width && box.top >= 0 && box.bottom <= height, `${where}: ${name} in view`);
  }
  await done();
});

test('with a mouse, the page tells of the keys; "Full screen" shows the canvas at the largest scale that fits the screen', async (t) => {
  const { page, done } = await open(t, null, { hasTouch: false, viewport: { width: 1000, height: 700 } });
  const onPage = await layout(page);
  assert.equal(onPage.keys, true);
  assert.equal(onPage.canvas.width, W, 'on the page the header and buttons leave room for 1x');
  await page.getByRole('button', { name: 'Full screen' }).click();
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  await page.waitForFunction(() => document.querySelector('canvas').getBoundingClientRect().width === 960);
  const full = await layout(page);
  assert.deepEqual([full.canvas.width, full.canvas.height], [2 * W, 2 * H], '2x in 1000 x 700');
  assert.deepEqual([full.canvas.left + full.canvas.right, full.canvas.top + full.canvas.bottom], [1000, 700], 'centred');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.fullscreenElement);
  await page.waitForFunction(() => document.querySelector('canvas').getBoundingClientRect().width === 480);
  assert.equal(await page.evaluate(() => omss.state), 'running', 'Escape left full screen, not the run');
  await done();
});

test('any connected gamepad drives the buttons, a second one after the first disconnects', async (t) => {
  const { page, done } = await open(t, () => {
    const make = (index) => ({ id: `pad ${index}`, index, mapping: 'standard', connected: false,
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] });
    window.pads = [make(0), make(1)];
    navigator.getGamepads = () => window.pads.map((pad) => (pad.connected ? pad : null));
  });
  const pad = (index, change) => page.evaluate(([i, c]) => {
    const p = window.pads[i];
    if ('connected' in c) {
      p.connected = c.connected;
      const event = new Event(c.connected ? 'gamepadconnected' : 'gamepaddisconnected');
      event.gamepad = p;
      window.dispatchEvent(event);
    }
    if ('hold' in c)
      p.buttons[c.hold[0]].pressed = c.hold[1];
  }, [index, change]);
  await pad(0, { connected: true, hold: [1, true] }); // right: Circle
  await waitForDrift(page, 'Circle');
  await pad(0, { hold: [1, false] });
  await pad(1, { connected: true, hold: [0, true] }); // the second pad's bottom: Cross
  await waitForDrift(page, 'Cross');
  await pad(1, { hold: [0, false] });
  await pad(0, { hold: [3, true] }); // top: Triangle, held as the first pad goes
  await waitForDrift(page, 'Triangle');
  await pad(0, { connected: false });
  await pad(1, { hold: [1, true] });
  await waitForDrift(page, 'Circle');
  await pad(1, { hold: [1, false] });
  await pad(1, { hold: [3, true] }); // Triangle again, from the pad that is left
  await waitForDrift(page, 'Triangle');
  await page.getByText('Gamepad connected: pad 1.', { exact: true }).waitFor();
  await done();
});

// A PNG of 480 x 272 red, green, blue, alpha pixels given by rgba(x, y),
// written here so that transparent pixels keep the colour they have.
function png(rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
      c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes)
      c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(W, 0);
  header.writeUInt32BE(H, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits a channel, RGBA
  const rows = Buffer.alloc(H * (1 + W * 4));
  for (let y = 0; y < H; ++y)
    for (let x = 0; x < W; ++x)
      rows.set(rgba(x, y), y * (1 + W * 4) + 1 + x * 4);
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

test('SVG and transparent pictures: every image the browser shows, with what is transparent as black', async (t) => {
  const { page, done } = await open(t);
  // Thirds from the top: white but wholly transparent, half transparent, opaque.
  const alpha = png((x, y) => (y < 90 ? [255, 255, 255, 0] : y < 180 ? [200, 100, 50, 128] : [200, 100, 50, 255]));
  // Red on the left, a green of no opacity on the right.
  const svg = Buffer.from(`<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}">
    <rect width="240" height="${H}" fill="#f00"/><rect x="240" width="240" height="${H}" fill="#0f0" fill-opacity="0"/></svg>`);
  const chooser = page.getByLabel('Your pictures');
  await page.getByLabel('Keep the full range').check(); // the colours as they were laid on black
  await chooser.setInputFiles([
    { name: 'alpha.png', mimeType: 'image/png', buffer: alpha },
    { name: 'half.svg', mimeType: 'image/svg+xml', buffer: svg },
    { name: 'drawing', mimeType: 'application/octet-stream', buffer: svg }, // an SVG by its first bytes
  ]);
  await goOn(page);
  await page.getByText('Running, from alpha.png, half.svg, drawing.').waitFor();
  assert.equal(await page.locator('#chosen').textContent(), 'alpha.png, half.svg, drawing: in use.');
  const rgb = async (n) => bmpRgb(await bytesIn(page, (i) => base64(Module.FS.readFile(`/omss/img${i}.bmp`)), n));
  const at = (pixels, x, y) => [...pixels.subarray((y * W + x) * 3, (y * W + x) * 3 + 3)];
  const near = (got, want, what) => assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 2), `${what}: ${got} for ${want}`);

  const first = await rgb(1);
  for (const x of [0, 200, 479]) {
    assert.deepEqual(at(first, x, 10), [0, 0, 0], 'wholly transparent: black');
    near(at(first, x, 135), [100, 50, 25], 'half transparent: half the colour');
    assert.deepEqual(at(first, x, 250), [200, 100, 50], 'opaque: as it is');
  }
  for (const n of [2, 3]) {
    const drawn = await rgb(n);
    assert.deepEqual(at(drawn, 100, 100), [255, 0, 0], `img${n}.bmp: the SVG's red`);
    assert.deepEqual(at(drawn, 400, 100), [0, 0, 0], `img${n}.bmp: its transparent half black`);
  }

  // The chooser is one of the page's buttons, and says what became of the files.
  const look = (selector) => page.locator(selector).evaluate((e) => {
    const s = getComputedStyle(e);
    return [s.backgroundColor, s.borderTopColor, s.borderTopStyle, s.color];
  });
  assert.deepEqual(await look('.chooser'), await look('#full-screen'));
  assert.equal(await chooser.evaluate((input) => getComputedStyle(input).opacity), '0');
  await chooser.setInputFiles([{ name: 'empty.svg', mimeType: 'image/svg+xml', buffer: Buffer.alloc(0) }]);
  await page.getByText('empty.svg can\'t be read as a picture: the file is empty. The effect goes on as it was.').waitFor();
  assert.equal(await page.locator('#chosen').textContent(), 'empty.svg: not used. In use: alpha.png, half.svg, drawing.');
  await done();
});

test('the last choice of pictures stays in use, however long an older one takes to read', async (t) => {
  const { page, done } = await open(t, () => {
    // slow.png is read only once the test lets it go; window.slow.read counts its reads done.
    const make = window.createImageBitmap;
    window.slow = { held: [], read: 0 };
    window.createImageBitmap = (source, ...options) => {
      if (source?.name !== 'slow.png')
        return make(source, ...options);
      return new Promise((go) => window.slow.held.push(go)).then(() => make(source, ...options))
        .finally(() => window.slow.read++);
    };
  });
  const picture = (name, rgba) => ({ name, mimeType: 'image/png', buffer: png(rgba) });
  const chooser = page.getByLabel('Your pictures');
  const img1 = () => bytesIn(page, () => base64(Module.FS.readFile('/omss/img1.bmp')));
  const newer = [
    [() => chooser.setInputFiles([picture('fast.png', (x) => [x % 256, 0, 0, 255])]), 'Running, from fast.png.', 'fast.png: in use.'],
    [() => page.getByLabel('Look', { exact: true }).selectOption({ label: 'bold' }), 'Running, with the look bold.',
      'slow.png: not used. In use: the look bold.'],
  ];
  for (const [[choose, status, label], n] of newer.map((row, i) => [row, i + 1])) {
    await chooser.setInputFiles([picture('slow.png', (x, y) => [0, 0, y, 255])]);
    await page.waitForFunction((k) => window.slow.held.length === 1 && window.slow.read === k - 1, n);
    await choose();
    await page.getByText(status, { exact: true }).waitFor();
    const chosen = await img1();
    await page.evaluate(() => window.slow.held.shift()());
    await page.waitForFunction((k) => window.slow.read === k, n);
    const frames = await page.evaluate(() => omss.frames);
    await page.waitForFunction((f) => omss.frames > f + 2, frames); // past whatever the late read would do
    same(await img1(), chosen, `${status}: the older, slower choice didn't replace it`);
    assert.equal(await page.locator('#status').textContent(), status);
    assert.equal(await page.locator('#chosen').textContent(), label);
  }
  await done();
});

// The program's img1.bmp to img4.bmp, complete.
const pageBmps = (page) => Promise.all([1, 2, 3, 4].map((n) =>
  bytesIn(page, (i) => base64(Module.FS.readFile(`/omss/img${i}.bmp`)), n)));
const folderBmps = (folder) => Promise.all([1, 2, 3, 4].map((n) => fs.readFile(path.join(folder, `img${n}.bmp`))));

async function tempFolder(t, name) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), name));
  t.after(() => fs.rm(folder, { recursive: true, force: true }));
  return folder;
}

// The mean change of a channel between two frames the page shows one after
// the other, as the distance around the byte's wrap, over the cells the
// smoothing writes (columns 0-438, rows 0-270), as tools/lookcheck measures it.
const frameChange = (page) => page.evaluate(([w, h]) => new Promise((resolve) => {
  const show = Module.omssShow;
  let last = null;
  Module.omssShow = (...args) => {
    show(...args);
    const data = omss.screen.data;
    if (!last) {
      last = data.slice();
      return;
    }
    Module.omssShow = show;
    let sum = 0;
    for (let y = 0; y < h; ++y)
      for (let i = y * 480 * 4; i < (y * 480 + w) * 4; ++i) {
        const d = Math.abs(data[i] - last[i]);
        sum += i % 4 === 3 ? 0 : Math.min(d, 256 - d);
      }
    resolve(sum / (w * h * 3));
  };
}), [439, 271]);

test('the page offers the looks, calm first, and makes the pictures mkpictures makes; the effect moves as the look does', async (t) => {
  const { page, done } = await open(t);
  const chooser = page.getByLabel('Look', { exact: true });
  assert.deepEqual(await chooser.locator('option:not([hidden])').allTextContents(), ['calm', 'bold', 'storm']);
  assert.equal(await chooser.evaluate((select) => select.selectedOptions[0].text), 'calm');
  await page.getByText('ripples, streams, waves and a colour wheel; each drift shows in seconds').waitFor();
  const expected = {};
  for (const name of ['calm', 'bold', 'storm']) {
    const folder = await tempFolder(t, `omss-${name}-`);
    await run(mkpictures, ['--look', name, folder]);
    expected[name] = await folderBmps(folder);
  }
  const settled = async () => { // past the noise a new start begins with
    const frames = await page.evaluate(() => omss.frames);
    await page.waitForFunction((f) => omss.frames > f + 30, frames);
  };

  (await pageBmps(page)).forEach((bmp, i) => same(bmp, expected.calm[i], `at start, img${i + 1}.bmp is calm's`));
  await page.keyboard.press('o');
  await waitForDrift(page, 'Circle');
  await settled();
  const changes = { 'calm at start': await frameChange(page) };
  for (const name of ['storm', 'bold', 'calm']) {
    await chooser.selectOption({ label: name });
    if (name === 'storm')
      await goOn(page);
    await page.getByText(`Running, with the look ${name}.`).waitFor();
    (await pageBmps(page)).forEach((bmp, i) => same(bmp, expected[name][i], `${name}: img${i + 1}.bmp as mkpictures writes it`));
    assert.equal(await drift(page), 'Circle', `${name}: the drift colour it had`);
    await settled();
    changes[name] = await frameChange(page);
  }
  for (const [name, change] of Object.entries(changes))
    assert.ok(name === 'storm' ? change > 30 : change < 15, `${name}: a mean change of ${change.toFixed(1)} a frame`);
  await done();
});

test('own pictures are brought into the drift\'s band as own-pictures brings them, and keep their full range on request', async (t) => {
  const { page, done } = await open(t);
  // A photo-like picture under a band of transparent white, and a dark one:
  // each gets levels of its own mean.
  const pictures = {
    'band.png': png((x, y) => (y < 60 ? [255, 255, 255, 0] : [x % 256, (y * 3) % 256, (x * y) % 251, 255])),
    'dark.png': png((x, y) => [x >> 4, y >> 3, 8 + ((x ^ y) & 31), 255]),
  };
  const top = await tempFolder(t, 'omss-own-');
  for (const [name, bytes] of Object.entries(pictures))
    await fs.writeFile(path.join(top, name), bytes);
  const inputs = ['band.png', 'dark.png', 'band.png', 'dark.png'].map((name) => path.join(top, name));
  const tool = {};
  for (const [how, options] of [['calm', []], ['full', ['--full']]]) {
    const folder = path.join(top, how);
    await fs.mkdir(folder);
    await run(ownPictures, [...options, ...inputs, folder]);
    tool[how] = (await folderBmps(folder)).map(bmpRgb);
  }
  const levels = (rgb) => [...new Set(rgb)].sort((a, b) => a - b);
  const compare = async (how) => {
    const made = (await pageBmps(page)).map(bmpRgb);
    made.forEach((rgb, i) => same(rgb, tool[how][i], `${how}: img${i + 1}.bmp as own-pictures makes it`));
    return made;
  };
  const box = page.getByLabel('Keep the full range');
  const chooser = page.getByLabel('Look', { exact: true });
  const atStart = await pageBmps(page);

  await page.getByLabel('Your pictures').setInputFiles(Object.keys(pictures).map((name) =>
    ({ name, mimeType: 'image/png', buffer: pictures[name] })));
  await page.getByText('Running, from band.png, dark.png.').waitFor();
  for (const rgb of await compare('calm'))
    assert.deepEqual(levels(rgb), [0, 1, 2], 'by default only 0, 1 and 2');
  assert.equal(await chooser.evaluate((select) => select.selectedOptions[0].text), 'your pictures');

  await box.click(); // the pictures in use are made again, once one goes on
  await goOn(page);
  assert.ok(await box.isChecked());
  const full = await compare('full');
  assert.ok(levels(full[0]).length > 200 && levels(full[1]).at(-1) === 8 + 31, 'the full range kept');
  await box.uncheck();
  await compare('calm');

  await chooser.selectOption({ label: 'calm' });
  await page.getByText('Running, with the look calm.').waitFor();
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, atStart[i], `img${i + 1}.bmp is the look's again`));
  assert.equal(await page.locator('#chosen').textContent(), 'band.png, dark.png: not in use now.');
  await box.check();
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, atStart[i], 'the box is for one\'s own pictures only'));
  await done();
});

test('"Start again", as a button or on Enter, starts a new run in the same page, also after a run stopped', async (t) => {
  const { page, done } = await open(t, () => {
    window.samePage = true;
  }, { hasTouch: false });
  const again = page.getByRole('button', { name: 'Start again' });
  assert.ok(await again.isDisabled(), 'only once a run has ended');
  const snapshot = async () => {
    const download = page.waitForEvent('download');
    await page.keyboard.press('s');
    return (await download).suggestedFilename();
  };
  assert.equal(await snapshot(), 'omss1.bmp');
  await page.keyboard.press('x');
  await waitForDrift(page, 'Cross');

  await page.keyboard.press('Escape');
  await page.getByText('The run has ended. Start again (or Enter) starts a new one.').waitFor();
  await again.click();
  await page.waitForFunction(() => omss.state === 'running' && omss.runs === 2);
  await page.getByText('Running again.').waitFor();
  await waitForDrift(page, 'Triangle'); // as a new run starts
  const frames = await page.evaluate(() => omss.frames);
  await page.waitForFunction((f) => omss.frames > f + 5, frames);
  assert.equal(await snapshot(), 'omss2.bmp', 'the numbers go on');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => omss.state === 'ended');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => omss.state === 'running' && omss.runs === 3);

  // A run that stops on a picture it can't read starts again once it can.
  await page.evaluate(() => {
    const use = Module._web_use_pictures;
    Module._web_use_pictures = (...args) => {
      const result = use(...args);
      Module.FS.chmod('/omss/img2.bmp', 0);
      return result;
    };
  });
  const picture = png((x, y) => [x % 256, y % 256, 128, 255]);
  await page.getByLabel('Your pictures').setInputFiles([{ name: 'mine.png', mimeType: 'image/png', buffer: picture }]);
  await page.getByText('The run has stopped: see the message below. Start again (or Enter) tries once more.').waitFor();
  await page.getByText(/^omss: .*img2\.bmp.*\.$/).waitFor();
  await again.click();
  await page.waitForFunction(() => omss.state === 'ended' && omss.runs === 4); // still unreadable
  await page.evaluate(() => Module.FS.chmod('/omss/img2.bmp', 0o644));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => omss.state === 'running' && omss.runs === 5);
  assert.ok(await page.evaluate(() => window.samePage), 'never reloaded');
  await done();
});

// Waits for n refreshes of the display: time in which a running effect shows n frames.
const refreshes = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const next = () => (--count <= 0 ? resolve() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), n);

// The frames shown so far and what the canvas shows (omss.screen is the
// program's screen, which holds the next frame before the page shows it);
// and that nothing moves in 30 refreshes.
const canvasPixels = (page) => bytesIn(page, () => {
  const canvas = document.querySelector('canvas');
  return base64(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
});
const shown = async (page) => [await page.evaluate(() => omss.frames), await canvasPixels(page)];
async function standsStill(page, what) {
  const [frames, pixels] = await shown(page);
  await refreshes(page, 30);
  const [after, now] = await shown(page);
  assert.equal(after, frames, `${what}: no frame shown`);
  same(now, pixels, `${what}: the frame on screen stays`);
}
const moves = async (page) => {
  const frames = await page.evaluate(() => omss.frames);
  await page.waitForFunction((f) => omss.frames > f + 10, frames);
};

test('choosing storm, or the full range of pictures that flash, warns first; until one goes on, the effect goes on as it was', async (t) => {
  const { page, done } = await open(t);
  const chooser = page.getByLabel('Look', { exact: true });
  const box = page.getByLabel('Keep the full range');
  const warning = page.locator('#warning');
  const words = await page.evaluate(() => Module.UTF8ToString(Module._web_flash_warning()));
  assert.match(words, /^warning: .*flash.*photosensitive epilepsy$/, 'the program\'s words name flashing and the risk');
  const sentence = `W${words.slice(1)}.`;
  const calm = await pageBmps(page);
  const folder = await tempFolder(t, 'omss-storm-');
  await run(mkpictures, ['--look', 'storm', folder]);
  const storm = await folderBmps(folder);

  await chooser.selectOption({ label: 'storm' });
  await warning.waitFor();
  assert.equal(await page.locator('#warning-words').textContent(), sentence);
  assert.equal(await warning.getAttribute('role'), 'alertdialog');
  await moves(page);
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, calm[i], `while it asks, img${i + 1}.bmp is calm's`));
  assert.equal(await chooser.evaluate((select) => select.selectedOptions[0].text), 'calm', 'the look in use is shown');
  assert.equal(await page.locator('#status').textContent(), 'Running.');
  await page.getByRole('button', { name: 'Keep the effect as it is' }).click();
  assert.ok(await warning.isHidden());
  await chooser.selectOption({ label: 'storm' });
  await warning.waitFor();
  await page.keyboard.press('Escape'); // keeps the effect as it is, and the run
  assert.ok(await warning.isHidden());
  assert.equal(await page.evaluate(() => omss.state), 'running');
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, calm[i], `kept: img${i + 1}.bmp is calm's`));

  await chooser.selectOption({ label: 'storm' });
  await goOn(page);
  await page.getByText('Running, with the look storm.').waitFor();
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, storm[i], `gone on: img${i + 1}.bmp is storm's`));
  assert.match(await page.locator('#look-about').textContent(), new RegExp(`${sentence.replace(/[.]/g, '\\.')}$`),
               'the storm\'s description warns');
  await chooser.selectOption({ label: 'bold' });
  await page.getByText('Running, with the look bold.').waitFor();
  assert.ok(await warning.isHidden(), 'bold asks nothing');
  assert.doesNotMatch(await page.locator('#look-about').textContent(), /flash/);

  // A full-range picture that flashes, and a dark one that doesn't.
  const loud = { name: 'loud.png', mimeType: 'image/png', buffer: png((x, y) => [x % 256, y % 256, 128, 255]) };
  const dim = { name: 'dim.png', mimeType: 'image/png', buffer: png(() => [2, 2, 2, 255]) };
  await page.getByLabel('Your pictures').setInputFiles([loud]);
  await page.getByText('Running, from loud.png.').waitFor(); // in the drift's band: no warning
  assert.ok(await warning.isHidden());
  const banded = await pageBmps(page);
  await box.click();
  await warning.waitFor();
  assert.equal(await box.isChecked(), false, 'the box shows the pictures in use until one goes on');
  await moves(page);
  (await pageBmps(page)).forEach((bmp, i) => same(bmp, banded[i], `while it asks, img${i + 1}.bmp as it was`));
  await goOn(page);
  await page.getByText('Running, from loud.png.').waitFor();
  assert.ok(await box.isChecked());
  (await pageBmps(page)).forEach((bmp, i) => differ(bmp, banded[i], `gone on: img${i + 1}.bmp at full range`));
  await page.getByLabel('Your pictures').setInputFiles([dim]); // at full range, but it adds little
  await page.getByText('Running, from dim.png.').waitFor();
  assert.ok(await warning.isHidden(), 'pictures that don\'t flash ask nothing');
  await page.getByLabel('Your pictures').setInputFiles([loud]);
  await warning.waitFor();
  assert.equal(await page.locator('#chosen').textContent(), 'loud.png: not in use yet.');
  await page.getByRole('button', { name: 'Keep the effect as it is' }).click();
  assert.equal(await page.locator('#chosen').textContent(), 'loud.png: not used. In use: dim.png.');
  assert.equal(await page.locator('#status').textContent(), 'Running, from dim.png.');
  await done();
});

test('Pause and Space hold the frame and Play goes on; the line of keys names Space', async (t) => {
  const { page, done } = await open(t, null, { hasTouch: false });
  assert.match(await page.locator('.controls').textContent(), /Space: pause, play/);
  const pause = page.locator('#pause');
  await moves(page);
  await pause.click();
  assert.equal(await pause.textContent(), 'Play');
  assert.equal(await page.locator('#status').textContent(), 'Paused. Play (or Space) goes on.');
  await standsStill(page, 'paused by the button');
  assert.ok(await page.getByRole('button', { name: 'Circle', exact: true }).isDisabled(), 'the buttons wait too');
  await page.keyboard.press('o');
  await standsStill(page, 'a drift key while paused');
  assert.equal(await drift(page), 'Triangle', 'no drift key counts while paused');
  await pause.click();
  assert.equal(await page.locator('#status').textContent(), 'Running.');
  await moves(page);

  await page.locator('body').click({ position: { x: 5, y: 5 } }); // nothing focused that owns Space
  await page.keyboard.press('Space');
  await page.getByText('Paused. Play (or Space) goes on.').waitFor();
  await standsStill(page, 'paused by Space');
  await page.keyboard.press('Space');
  await moves(page);
  await page.keyboard.press('Space');
  await page.getByText('Paused. Play (or Space) goes on.').waitFor();
  const [frames, pixels] = await shown(page);
  await page.keyboard.press('Escape'); // ends the run without a frame more
  await page.waitForFunction(() => omss.state === 'ended');
  const [after, now] = await shown(page);
  assert.equal(after, frames, 'the end shows no frame');
  same(now, pixels, 'the frame stays to the end');
  await done();
});

test('where the system asks for reduced motion, the first frame stands still until Play', async (t) => {
  const { page, done } = await open(t, null, { reducedMotion: 'reduce', hasTouch: false });
  await page.waitForFunction(() => omss.frames >= 2); // "Loading...", then the first frame
  await page.getByText('Paused on the first frame, as your system asks for reduced motion. Play (or Space) starts the effect.').waitFor();
  await standsStill(page, 'before Play');
  assert.equal(await page.evaluate(() => omss.frames), 2, 'nothing after the first frame');
  const first = await canvasPixels(page);
  let black = 0;
  for (let i = 0; i < first.length; i += 4)
    black += first[i] === 0 && first[i + 1] === 0 && first[i + 2] === 0;
  assert.ok(black < first.length / 4 / 2, 'the effect\'s frame, not the notice on black');
  assert.equal(await page.locator('#pause').textContent(), 'Play');

  // New pictures show their first frame, and stand still too.
  await page.getByLabel('Look', { exact: true }).selectOption({ label: 'bold' });
  await page.getByText('Paused, with the look bold. Play (or Space) goes on.').waitFor();
  await page.waitForFunction(() => omss.frames === 3);
  await standsStill(page, 'the new look');
  differ(await canvasPixels(page), first, 'the new look\'s first frame');

  await page.getByRole('button', { name: 'Play' }).click();
  await page.getByText('Running, with the look bold.').waitFor();
  await moves(page);
  await done();
});

// Whether each element that matches selector is wholly in view: inside the
// window and inside every box around it that scrolls or clips.
const wholly = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)].map((element) => {
  const box = element.getBoundingClientRect();
  if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth)
    return false;
  for (let up = element.parentElement; up; up = up.parentElement) {
    if (getComputedStyle(up).overflowY === 'visible')
      continue;
    const room = up.getBoundingClientRect();
    if (box.top < room.top - 0.5 || box.bottom > room.bottom + 0.5)
      return false;
  }
  return true;
}), selector);

test('at 1280 x 800 the page never grows past the window: the warning and the newest messages stay in view', async (t) => {
  const { page, done } = await open(t, null, { hasTouch: false, viewport: { width: 1280, height: 800 } });
  const height = () => page.evaluate(() => document.documentElement.scrollHeight);
  const heights = { 'at start': await height() };
  await page.getByLabel('Look', { exact: true }).selectOption({ label: 'storm' });
  await page.locator('#warning').waitFor();
  heights['asked about storm'] = await height();
  assert.deepEqual(await wholly(page, '#warning, #status, #messages'), [true, true, true], 'the warning in view');
  await goOn(page);
  await page.getByText('Running, with the look storm.').waitFor();
  heights['storm chosen'] = await height();
  const box = await page.locator('#messages').boundingBox();
  const count = 12; // more than the messages' room holds
  for (let i = 1; i <= count; ++i) {
    await page.getByLabel('Your pictures').setInputFiles([{ name: `bad${i}.png`, mimeType: 'image/png', buffer: Buffer.from('no') }]);
    await page.getByText(new RegExp(`^bad${i}\\.png can't be read as a picture`)).waitFor();
  }
  heights[`${count} messages`] = await height();
  t.diagnostic(`the page's height at 1280 x 800: ${JSON.stringify(heights)}`);
  for (const [when, h] of Object.entries(heights))
    assert.equal(h, 800, `${when}: the page is the window's height`);
  const lines = await wholly(page, '#messages p');
  assert.equal(lines.at(-1), true, 'the newest message in view');
  assert.equal(lines[0], false, 'the oldest gave way');
  assert.deepEqual(await page.locator('#messages').boundingBox(), box, 'the messages\' room stays as it was');
  assert.deepEqual(await wholly(page, '#status, canvas'), [true, true]);
  await done();
});

// Presses dispatched as fast as a script can: count of them over 50 frames,
// alternating Triangle and Circle, then last; resolves with the frames shown by then.
const burst = (page, count, last) => page.evaluate(([n, key]) => new Promise((resolve) => {
  const send = (k) => {
    for (const type of ['keydown', 'keyup'])
      document.dispatchEvent(new KeyboardEvent(type, { key: k, bubbles: true }));
  };
  let sent = 0;
  const frame = () => {
    for (const end = Math.min(n, sent + Math.ceil(n / 50)); sent < end; ++sent)
      send(sent % 2 ? 'o' : 't');
    if (sent < n)
      return requestAnimationFrame(frame);
    send(key);
    resolve(omss.frames);
  };
  requestAnimationFrame(frame);
}), [count, last]);

test('after a burst of 1,000 presses the last acts within a few frames, and Escape ends the run as soon', async (t) => {
  for (const [last, what, reached] of [
    ['x', 'the drift towards blue', () => document.querySelector('.pad [aria-pressed="true"]')?.ariaLabel === 'Cross'],
    ['Escape', 'the end', () => omss.state === 'ended'],
  ]) {
    const { page, done } = await open(t, null, { hasTouch: false });
    const before = await burst(page, 1000, last);
    await page.waitForFunction(reached, null, { polling: 'raf' });
    const frames = await page.evaluate(() => omss.frames) - before;
    t.diagnostic(`${what}: ${frames} frames after the last press`);
    assert.ok(frames <= 3, `${what} came ${frames} frames after the last press`);
    await done();
  }
});

// ---- the page as an app

// The site as built, copied into a sub-folder (app/) of a folder of the
// test's own and served from there by a server of the test's own, which
// stop() ends; open() with the page there, in a kept profile, where Chromium
// keeps service workers and tells of installability.
async function appSite(t, init) {
  const top = await tempFolder(t, 'omss-app-');
  const folder = path.join(top, 'app');
  await fs.cp(site, folder, { recursive: true });
  const own = await serve(top, 0);
  const address = `http://127.0.0.1:${own.address().port}/app/`;
  const stop = () => {
    own.closeAllConnections();
    return new Promise((resolve) => own.close(resolve));
  };
  t.after(stop);
  const profile = await tempFolder(t, 'omss-profile-');
  return { folder, address, stop, ...await open(t, init, { profile, hasTouch: false }, address) };
}

// The page's caches: { name: { file: bytes } }, of the files the worker keeps.
const caches = (page) => page.evaluate(async () => {
  const all = {};
  for (const name of await window.caches.keys()) {
    all[name] = {};
    const cache = await window.caches.open(name);
    for (const request of await cache.keys())
      all[name][request.url] = (await (await cache.match(request)).arrayBuffer()).byteLength;
  }
  return all;
});

const worker = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  return { state: registration.active?.state, controlled: Boolean(navigator.serviceWorker.controller) };
});

async function waitForWorker(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller?.state === 'activated');
  assert.deepEqual(await worker(page), { state: 'activated', controlled: true });
}

// Width and height of a PNG from its header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

test('served from a sub-folder, the page is an app Chromium can install, with icons drawn by the build and an Install button', async (t) => {
  const { page, context, address, folder, done } = await appSite(t);
  const manifest = JSON.parse(await fs.readFile(path.join(folder, 'manifest.webmanifest'), 'utf8'));
  const manifestAt = new URL('manifest.webmanifest', address);
  assert.equal(manifest.name, 'omss');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12, 'a short name');
  for (const key of ['start_url', 'scope', 'id'])
    assert.equal(new URL(manifest[key], manifestAt).href, address, `${key}: the folder it is served from`);
  assert.equal(manifest.display, 'fullscreen');
  assert.deepEqual(manifest.display_override, ['fullscreen', 'standalone'], 'full screen, else standalone');
  for (const key of ['background_color', 'theme_color'])
    assert.ok(parseInt(manifest[key].slice(1), 16) < 0x303030, `${key} dark: ${manifest[key]}`);
  const icons = manifest.icons.map(({ sizes, purpose = 'any' }) => `${sizes} ${purpose}`);
  assert.deepEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);
  for (const icon of manifest.icons)
    assert.deepEqual(pngSize(await fs.readFile(path.join(folder, icon.src))).join('x'), icon.sizes, icon.src);

  const cdp = await context.newCDPSession(page);
  const errors = async () => (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
  await waitForWorker(page); // until then Chromium finds no worker for the page
  const deadline = Date.now() + 30000;
  let found;
  while ((found = await errors()).length && Date.now() < deadline)
    await nextFrame(page);
  assert.deepEqual(found, [], 'no installability errors');
  assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, [], 'the manifest as Chromium reads it');

  // The browser's offer shows the button, which offers it once; installed, no button.
  const install = page.getByRole('button', { name: 'Install' });
  await install.waitFor();
  await page.evaluate(() => {
    window.prompted = 0;
    BeforeInstallPromptEvent.prototype.prompt = async () => { window.prompted++; };
  });
  await install.click();
  assert.ok(await install.isHidden(), 'an offer is good once');
  assert.equal(await page.evaluate(() => window.prompted), 1);
  await page.evaluate(() => {
    const offer = new Event('beforeinstallprompt', { cancelable: true });
    offer.prompt = async () => {};
    window.dispatchEvent(offer);
  });
  await install.waitFor();
  await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
  assert.ok(await install.isHidden(), 'installed: no button');
  await done();
});

test('kept by its worker once the effect runs, the page runs offline with the server stopped, own pictures and snapshots too', async (t) => {
  const { page, context, stop, done } = await appSite(t, () => {
    // The frames shown when the worker was asked for.
    const register = ServiceWorkerContainer.prototype.register;
    ServiceWorkerContainer.prototype.register = function (...args) {
      window.registeredAt ??= window.omss?.frames;
      return register.apply(this, args);
    };
  });
  await waitForWorker(page);
  assert.ok(await page.evaluate(() => window.registeredAt) >= 1, 'the worker waits for the first frame');
  const kept = Object.values(await caches(page));
  assert.equal(kept.length, 1, 'one cache');
  const names = Object.keys(kept[0]).map((url) => url.replace(/^.*\/app\//, ''));
  for (const file of ['', 'index.html', 'page.js', 'style.css', 'omss.js', 'omss.wasm', 'omss.data'])
    assert.ok(names.includes(file), `${file || 'the folder'} is kept`);
  const bytes = Object.values(kept[0]).reduce((a, b) => a + b, 0);
  assert.equal(await page.locator('#offline').isHidden(), true, 'online: nothing said');

  await stop();
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => omss.frames >= 2, null, { polling: 'raf' }); // "Loading...", then the effect's first
  const firstFrame = await page.evaluate(() => performance.now());
  t.diagnostic(`offline: ${bytes} bytes kept in ${names.length} files; the effect's first frame by ${firstFrame.toFixed(0)} ms after the reload`);
  await page.getByText('You are offline: the page goes on without the network.').waitFor();
  const first = await screenPixels(page);
  await moves(page);
  differ(await screenPixels(page), first, 'the effect runs offline');

  await page.getByLabel('Your pictures').setInputFiles([{ name: 'mine.png', mimeType: 'image/png', buffer: png((x, y) => [x % 256, y % 256, 64, 255]) }]);
  await page.getByText('Running, from mine.png.').waitFor();
  const download = page.waitForEvent('download');
  await page.keyboard.press('s');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'omss1.bmp');
  assert.equal((await fs.stat(await file.path())).size, 391734);
  await done();
});

test('after a rebuild with a changed file, a returning visit gets it, online and then offline, and the old cache goes', async (t) => {
  const { page, context, folder, address, stop, done } = await appSite(t);
  await waitForWorker(page);
  const [old] = Object.keys(await caches(page));
  // The build's last step again, on the site with a changed style.
  const files = JSON.parse(/^const FILES = (\[.*\]);$/m.exec(await fs.readFile(path.join(folder, 'sw.js'), 'utf8'))[1]);
  await fs.appendFile(path.join(folder, 'style.css'), '\n/* rebuilt */\n');
  await run(process.execPath, [path.join(here, '../make-worker.mjs'), path.join(here, '../site/sw.js'), folder,
    ...files.filter((file) => file !== './')]);
  const style = () => page.evaluate(async () => (await fetch('style.css')).text());

  await page.goto(address);
  await page.waitForFunction(() => omss.state === 'running');
  assert.match(await style(), /rebuilt/, 'online: the new file at once');
  // The new worker keeps the new build and removes the old one's.
  let now = old;
  for (const deadline = Date.now() + 30000; now === old && Date.now() < deadline;) {
    await nextFrame(page);
    const names = await page.evaluate(() => window.caches.keys());
    now = names.length === 1 ? names[0] : old;
  }
  assert.notEqual(now, old, 'a cache of its own for the new build');
  assert.equal(now.split(' ')[1], address, 'named for the folder too');

  await stop();
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => omss.state === 'running');
  assert.match(await style(), /rebuilt/, 'offline: the new file, kept');
  assert.match(await page.evaluate(() => [...document.styleSheets].map((s) => s.href).join()), /style\.css/);
  await done();
});

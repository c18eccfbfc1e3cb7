// emulator.mjs: the handheld build run in PPSSPP, the EmulatorJS build from
// npm, in Debian's chromium headless through playwright-core. A game is a zip
// made here, which puts its files where a memory stick holds them
// (PSP/GAME/omss/); the emulator's site is served from psp/node_modules on
// 127.0.0.1 with the isolation headers its threads need.
import { promises as fs, realpathSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.resolve(here, '../node_modules');
export const W = 480, H = 272;
// Where the game's folder lands in the emulator's file system: ms0:/PSP/GAME/omss/.
export const GAME_FOLDER = 'data/saves/PPSSPP/PSP/GAME/omss';

// The face buttons as the emulator's simulateInput numbers them.
export const BUTTON = { triangle: 9, circle: 8, cross: 0, square: 1 };

// A zip of stored entries: { name: Buffer }, names with '/' for folders.
export function zip(files) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, data] of Object.entries(files)) {
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = zlib.crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4); // version needed: 2.0
    local.writeUInt16LE(0x0800, 6); // names in UTF-8
    local.writeUInt16LE(0, 8); // stored
    local.writeUInt32LE(0x00210000, 10); // 1980-01-01 00:00, a fixed time so the zip is the same every time
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(0x0314, 4); // made by: Unix, 2.0
    local.copy(central, 6, 4, 30); // version needed to name length
    central.writeUInt32LE((0o100644 << 16) >>> 0, 38); // a plain file, rw-r--r--
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(locals.length / 3, 8);
  end.writeUInt16LE(locals.length / 3, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// A zip's files, { name: Buffer }, stored or deflated; folders left out.
export function unzip(data) {
  const end = data.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0)
    throw new Error('not a zip: no end of its central directory');
  const files = {};
  let at = data.readUInt32LE(end + 16);
  for (let i = data.readUInt16LE(end + 10); i > 0; --i) {
    if (data.readUInt32LE(at) !== 0x02014b50)
      throw new Error('a damaged zip: its central directory is cut');
    const method = data.readUInt16LE(at + 10), size = data.readUInt32LE(at + 20);
    const nameLength = data.readUInt16LE(at + 28), extra = data.readUInt16LE(at + 30), comment = data.readUInt16LE(at + 32);
    const local = data.readUInt32LE(at + 42);
    const name = data.toString('utf8', at + 46, at + 46 + nameLength);
    const start = local + 30 + data.readUInt16LE(local + 26) + data.readUInt16LE(local + 28);
    const packed = data.subarray(start, start + size);
    if (!name.endsWith('/'))
      files[name] = method === 0 ? Buffer.from(packed) : method === 8 ? zlib.inflateRawSync(packed)
        : (() => { throw new Error(`${name}: packed by method ${method}`); })();
    at += 46 + nameLength + extra + comment;
  }
  return files;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// The page: the emulator with the game named in its address (?game=NAME),
// the screen uncropped, so that a screenshot is the handheld's 480 x 272.
const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>omss in PPSSPP</title>
<style>body { margin: 0; background: #000 } #game { width: 960px; height: 544px }</style></head>
<body><div id="game"></div>
<script>
  EJS_player = '#game';
  EJS_core = 'psp';
  EJS_gameUrl = 'games/' + new URLSearchParams(location.search).get('game') + '.zip';
  EJS_pathtodata = 'data/';
  EJS_threads = true;
  EJS_DEBUG_XX = true;
  EJS_startOnLoaded = true;
  EJS_disableDatabases = true;
  EJS_disableLocalStorage = true;
  EJS_defaultOptions = { ppsspp_cropto16x9: 'disabled' };
  EJS_onGameStart = () => { window.omssStarted = performance.now(); };
</script>
<script src="data/loader.js"></script>
</body></html>
`;

// Serves the page, the emulator's data/ (its cores from the core's package)
// and the games, on 127.0.0.1; games.set(NAME, zip) offers one. Every answer
// carries the isolation headers that SharedArrayBuffer, and so the core's
// threads, need.
export async function serveEmulator() {
  const roots = [
    ['/data/cores/', realpathSync(path.join(modules, '@emulatorjs/core-ppsspp'))],
    ['/data/', realpathSync(path.join(modules, '@emulatorjs/emulatorjs/data'))],
  ];
  const games = new Map();
  const server = createServer(async (request, response) => {
    const headers = {
      'cross-origin-opener-policy': 'same-origin',
      'cross-origin-embedder-policy': 'require-corp',
      'cross-origin-resource-policy': 'same-origin',
      'cache-control': 'no-store',
    };
    const send = (status, type, body) => {
      response.writeHead(status, { ...headers, 'content-type': type, 'content-length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    const wanted = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    if (wanted === '/' || wanted === '/index.html')
      return send(200, TYPES['.html'], Buffer.from(PAGE));
    const game = /^\/games\/([\w-]+)\.zip$/.exec(wanted);
    if (game)
      return games.has(game[1]) ? send(200, 'application/zip', games.get(game[1])) : send(404, 'text/plain', Buffer.from('no such game\n'));
    for (const [prefix, root] of roots) {
      if (!wanted.startsWith(prefix))
        continue;
      const file = path.resolve(root, wanted.slice(prefix.length));
      if (!file.startsWith(root + path.sep))
        break;
      try {
        return send(200, TYPES[path.extname(file)] || 'application/octet-stream', await fs.readFile(file));
      } catch {
        break;
      }
    }
    send(404, 'text/plain', Buffer.from('not found\n'));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return { server, games, base: `http://127.0.0.1:${server.address().port}/` };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.OMSS_CHROMIUM || '/usr/bin/chromium', // Debian's
    // WebGL2 through SwiftShader, which the core draws with; without the
    // networking flags chromium tries to reach services this machine can't.
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Polls check() until it gives something other than undefined, null or false,
// every `every` ms, for at most `ms`; the error names what was awaited and
// what was seen last (describe(last)).
export async function until(what, ms, check, { every = 100, describe = () => '' } = {}) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    last = await check();
    if (last !== undefined && last !== null && last !== false)
      return last;
    if (Date.now() > deadline)
      throw new Error(`waited ${ms / 1000} s for ${what}${describe() ? `: ${describe()}` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// omssPixels' answer as a Buffer; its words as an error.
function pixels(answer) {
  if (answer !== null && answer.startsWith('a screenshot') || answer?.startsWith('no screenshot'))
    throw new Error(answer);
  return answer === null ? null : Buffer.from(answer, 'base64');
}

// One run of a game in a fresh page: open(browser, base, name) after
// games.set(name, zip); folder is where the zip puts EBOOT.PBP.
export async function open(browser, base, name, folder = GAME_FOLDER) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 600 } });
  const page = await context.newPage();
  // The emulator asks its CDN which version is current; nothing else leaves the machine.
  await context.route((url) => !url.href.startsWith(base), (route) => {
    if (route.request().url() === 'https://cdn.emulatorjs.org/stable/data/version.json')
      return route.fulfill({ status: 200, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body: '{"version":"4.2.3"}' });
    return route.abort();
  });
  // A screenshot's PNG as base64 RGBA, null when it is empty (no frame yet);
  // bytes as base64, which page.evaluate carries faster than an array.
  await page.addInitScript(([w, h]) => {
    window.omssPixels = async (png) => {
      let image;
      try {
        image = await createImageBitmap(new Blob([png], { type: 'image/png' }));
      } catch {
        return null;
      }
      if (image.width !== w || image.height !== h)
        return `a screenshot of ${image.width} x ${image.height}, not ${w} x ${h}: is ppsspp_cropto16x9 still on?`;
      const context = new OffscreenCanvas(w, h).getContext('2d');
      context.drawImage(image, 0, 0);
      return window.omssBase64(context.getImageData(0, 0, w, h).data);
    };
    window.omssBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
  }, [W, H]);
  await page.goto(`${base}?game=${name}`);
  const run = {
    page,
    async close() { await context.close(); },
    // The game's folder's file, as a Buffer; null while there is none.
    async file(name) {
      const bytes = await page.evaluate(([folder, file]) => {
        try {
          return window.omssBase64(window.EJS_emulator.gameManager.FS.readFile(`/${folder}/${file}`));
        } catch {
          return null;
        }
      }, [folder, name]);
      return bytes === null ? null : Buffer.from(bytes, 'base64');
    },
    // Stops the emulator after the refresh it is in.
    pause: () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      window.EJS_emulator.gameManager.toggleMainLoop(0);
      resolve();
    }))),
    resume: () => page.evaluate(() => window.EJS_emulator.gameManager.toggleMainLoop(1)),
    // Paused, runs the emulator for one refresh of the display and gives the
    // screen as the handheld shows it, 480 x 272 RGBA, or null before the
    // first frame. The screenshot is taken in the loop's next pass, so it
    // is asked for first; the loop runs on requestAnimationFrame, and a callback
    // asked for after resuming runs after that pass.
    async step() {
      return pixels(await page.evaluate(async () => {
        const manager = window.EJS_emulator.gameManager;
        try {
          manager.FS.unlink('/screenshot.png');
        } catch {
          // none yet
        }
        manager.functions.screenshot();
        await new Promise((resolve) => {
          manager.toggleMainLoop(1);
          requestAnimationFrame(() => {
            manager.toggleMainLoop(0);
            resolve();
          });
        });
        for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
          try {
            return await window.omssPixels(manager.FS.readFile('/screenshot.png'));
          } catch {
            await new Promise((resolve) => setTimeout(resolve, 5)); // not written yet
          }
        }
        return 'no screenshot in 10 s';
      }));
    },
    started: () => page.evaluate(() => window.omssStarted !== undefined && !!window.EJS_emulator?.gameManager),
    // The emulator's frames (the display's refreshes) since the game began.
    vblanks: () => page.evaluate(() => window.EJS_emulator.gameManager.getFrameNum()),
    async press(button) {
      await page.evaluate((index) => window.EJS_emulator.gameManager.simulateInput(0, index, 1), button);
    },
    async release(button) {
      await page.evaluate((index) => window.EJS_emulator.gameManager.simulateInput(0, index, 0), button);
    },
  };
  return run;
}

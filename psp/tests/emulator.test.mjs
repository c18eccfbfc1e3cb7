// emulator.test.mjs: EBOOT.PBP in PPSSPP, in Debian's chromium headless.
// With four identical pictures every frame is determined (Init then takes
// each cell from the same picture, whatever the seed), so what the handheld
// shows and saves is held byte for byte against the desktop's frames.
// Run by ./test.sh psp; OMSS_EBOOT names another EBOOT.PBP, OMSS_PSP_ZIP
// another omss-psp.zip, OMSS_CHROMIUM another chromium.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { defaults, desktopFrames, noticeInk } from './desktop.mjs';
import { BUTTON, GAME_FOLDER, H, W, launchChromium, open, serveEmulator, until, unzip, zip } from './emulator.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const EBOOT = process.env.OMSS_EBOOT || path.resolve(here, '../../build-psp/EBOOT.PBP');
const SHIPPED = process.env.OMSS_PSP_ZIP || path.resolve(here, '../../build-psp/omss-psp.zip');
const FRAMES = 900; // the desktop's frames to look a screen or snapshot up among
// Seconds, generous: the emulator runs on a shared machine.
const START = 90, STEPS = 60, FREE_RUN = 5;

let server, games, base, browser, frames, font, picture;
const frameOf = new Map(); // sha256 of a desktop frame's BMP -> its number
let bmpHeader; // the desktop's 54 bytes before the pixels
const ROW = W * 3;

const sha = (data) => createHash('sha256').update(data).digest('hex');
const rowHash = (data) => createHash('sha1').update(data).digest('base64');

before(async () => {
  await fs.access(EBOOT); // ./test.sh psp builds it
  font = await fs.readFile(path.join(defaults, 'font.kvf'));
  picture = await fs.readFile(path.join(defaults, 'img1.bmp'));
  frames = await desktopFrames([picture, picture, picture, picture], FRAMES);
  for (let n = 1; n <= FRAMES; ++n) {
    const file = await frames.file(n);
    bmpHeader ??= file.subarray(0, 54);
    frameOf.set(sha(file), n);
    for (let y = 0; y < H; ++y)
      addRow(y, file.subarray(54 + (H - 1 - y) * ROW, 54 + (H - y) * ROW), n);
  }
  await frames.remove();
  await addNotices();
  ({ server, games, base } = await serveEmulator());
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
  await frames?.remove();
});

// A game: the EBOOT with the default font and img1.bmp as all four pictures,
// changed by `files` ({ name: Buffer, or null to leave it out }).
async function game(name, files = {}) {
  const all = {
    'EBOOT.PBP': await fs.readFile(EBOOT), 'font.kvf': font,
    'img1.bmp': picture, 'img2.bmp': picture, 'img3.bmp': picture, 'img4.bmp': picture, ...files,
  };
  games.set(name, zip(Object.fromEntries(Object.entries(all).filter(([, data]) => data)
    .map(([file, data]) => [`${GAME_FOLDER}/${file}`, data]))));
  return open(browser, base, name);
}

// The screens a refresh may show, row by row: a whole black one, each notice
// on black, and the desktop's frames 1 to FRAMES.
const NOTICES = [['Loading...', [255, 0, 0]], ['Snap Shot Saved.', [255, 255, 255]]];
const screensWithRow = new Map(); // `${y} ${sha1 of row y's BGR bytes}` -> the screens with that row
function addRow(y, bgr, screen) {
  const key = `${y} ${rowHash(bgr)}`;
  screensWithRow.set(key, [...(screensWithRow.get(key) || []), screen]);
}
async function addNotices() {
  const black = Buffer.alloc(ROW);
  for (let y = 0; y < H; ++y)
    addRow(y, black, 'black');
  for (const [text, [r, g, b]] of NOTICES) {
    const ink = await noticeInk(path.join(defaults, 'font.kvf'), text, W);
    for (let y = 0; y < H; ++y) {
      const row = Buffer.alloc(ROW);
      for (let x = 0; x < W; ++x)
        if (ink.has(y * W + x))
          row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
      addRow(y, row, text);
    }
  }
}

// What a refresh shows: 'black', a notice, 'frame N' (the desktop's), or
// 'something else'. Every row must come from the same one of these: a
// refresh is never torn, since the handheld's SDL hands each frame over in
// a buffer of its own. Where the rows fit several, black wins, then a
// notice, then the latest frame.
function what(rgba) {
  const row = Buffer.alloc(ROW);
  let screens = null;
  for (let y = 0; y < H && (screens === null || screens.length); ++y) {
    for (let x = 0; x < W; ++x) {
      const at = 4 * (y * W + x);
      row[3 * x] = rgba[at + 2], row[3 * x + 1] = rgba[at + 1], row[3 * x + 2] = rgba[at];
    }
    const here = screensWithRow.get(`${y} ${rowHash(row)}`) || [];
    screens = screens === null ? here : screens.filter((screen) => here.includes(screen));
  }
  if (!screens.length)
    return 'something else';
  const frames = screens.filter((screen) => typeof screen === 'number');
  return screens.find((screen) => screen === 'black') || screens.find((screen) => typeof screen === 'string') ||
    `frame ${Math.max(...frames)}`;
}

// Steps the paused emulator one refresh at a time, until done(kind, screen)
// holds; gives the kinds of the screens seen, each run of alike ones once.
async function stepUntil(run, awaited, seconds, done) {
  const seen = [];
  await until(awaited, seconds * 1000, async () => {
    const screen = await run.step();
    const kind = screen ? what(screen) : 'no screen yet';
    if (seen.at(-1) !== kind)
      seen.push(kind);
    return done(kind, screen);
  }, { every: 0, describe: () => `the screens seen: ${seen.join(', ')}` });
  return seen;
}


// The desktop frame a screen shows; null for anything else.
const frameNumber = (kind) => (/^frame \d+$/.test(kind) ? Number(kind.slice(6)) : null);
const text = (data) => (data ? data.toString('latin1') : '');

// A game started and paused before its first refresh.
async function started(name, files, run = null) {
  run ??= await game(name, files);
  await until('the emulator to start the game', START * 1000, run.started);
  await run.pause();
  return run;
}

// Steps until the effect shows, or the program ends (its stdout.txt, made at
// the start, is removed at the end, being empty); the screens seen.
async function throughStart(run) {
  let began = false;
  return stepUntil(run, 'the effect, or the end', START, async (kind) => {
    const output = (await run.file('stdout.txt')) !== null;
    began ||= output;
    return kind === 'something else' || frameNumber(kind) !== null || (began && !output);
  });
}

// The screens of a start, through throughStart: black, then "Loading..."
// when there is a font, then the desktop's frames when the start goes on.
function checkStart(seen, { notice, runs }) {
  const why = `the screens seen: ${seen.join(', ')}`;
  assert.ok(!seen.includes('something else') && !seen.includes('Snap Shot Saved.'), why);
  assert.equal(seen.includes('Loading...'), notice, why);
  assert.equal(frameNumber(seen.at(-1)) !== null, runs, why);
}

test('four pictures alike: "Loading...", then the desktop\'s frames; Square saves them byte for byte', async (t) => {
  const run = await started('four-alike');
  try {
    let last; // the last frame shown
    await t.test('"Loading..." in red on black, then one desktop frame after another', async () => {
      const seen = await throughStart(run);
      checkStart(seen, { notice: true, runs: true });
      last = frameNumber(seen.at(-1));
      let refreshes = 0;
      const more = await stepUntil(run, 'ten more refreshes', STEPS, () => ++refreshes === 10);
      for (const kind of more) {
        assert.ok(frameNumber(kind) >= last, `after frame ${last}: ${more.join(', ')}`);
        last = frameNumber(kind);
      }
      t.diagnostic(`the screens seen: ${seen.join(', ')}, ${more.join(', ')}`);
    });

    // The confirmation is handed to the display 5 ms and a frame step before
    // the next frame, and a refresh shows only the last screen handed before
    // it, so a refresh may miss the confirmation: Square is pressed again, up
    // to five times, until a refresh shows it.
    let shots = 0, shown = 0;
    await t.test('Square: each omssN.bmp the frame of its pass byte for byte; "Snap Shot Saved." shows', async () => {
      while (shots < 5 && !shown) {
        const name = `omss${++shots}.bmp`;
        await run.press(BUTTON.square);
        let file, n;
        const seen = await stepUntil(run, `${name} and the frames after it`, STEPS, async (kind) => {
          file = await run.file(name);
          n = file?.length >= 391734 ? frameOf.get(sha(file)) : undefined;
          return file?.length >= 391734 && (!n || frameNumber(kind) > n);
        });
        await run.release(BUTTON.square);
        assert.ok(n, `${name} (${file.length} bytes, its header ${file.subarray(0, 54).equals(bmpHeader) ? '' : 'not '}` +
          `the desktop's) is none of the desktop's frames 1 to ${FRAMES}`);
        const notice = seen.map((kind) => kind === 'Snap Shot Saved.');
        const first = notice.indexOf(true), last = notice.lastIndexOf(true);
        const framesBefore = seen.slice(0, first < 0 ? seen.length - 1 : first).map(frameNumber);
        const framesAfter = first < 0 ? [] : seen.slice(last + 1).map(frameNumber);
        assert.ok(framesBefore.every((m) => m !== null && m < n) && framesAfter.every((m) => m !== null && m > n),
          `${name} is frame ${n}; the screens seen: ${seen.join(', ')}`);
        shown += seen.includes('Snap Shot Saved.') ? 1 : 0;
        t.diagnostic(`${name}: frame ${n}; the screens seen: ${seen.join(', ')}`);
      }
      assert.ok(shown, `"Snap Shot Saved." on none of the refreshes after ${shots} presses`);
    });

    await t.test('the frame rate, and a snapshot while it runs freely', async () => {
      // Refreshes and frames while the emulator runs as fast as it can.
      const from = { n: frameNumber(what(await run.step())), vblanks: await run.vblanks(), at: Date.now() };
      await run.resume();
      await until(`${FREE_RUN} s`, FREE_RUN * 2000, () => Date.now() - from.at >= FREE_RUN * 1000);
      const name = `omss${shots + 1}.bmp`;
      assert.equal(await run.file(name), null, `${name} before Square was pressed again: a held press saved more than once`);
      await run.press(BUTTON.square);
      let file;
      await until(name, STEPS * 1000, async () => (file = await run.file(name))?.length >= 391734,
        { describe: () => `${file?.length} bytes` });
      const to = { n: frameOf.get(sha(file)), vblanks: await run.vblanks(), at: Date.now() };
      await run.release(BUTTON.square);
      assert.ok(to.n > from.n, `${name} is ${to.n ? `frame ${to.n}` : 'none of the desktop\'s frames'}, after frame ${from.n}`);
      const seconds = (to.at - from.at) / 1000, emulated = (to.vblanks - from.vblanks) / 59.94;
      const report = `frames ${from.n} to ${to.n} in ${seconds.toFixed(1)} s: ${((to.n - from.n) / seconds).toFixed(1)} ` +
        `frames a second here, ${((to.n - from.n) / emulated).toFixed(1)} a second of the handheld's time ` +
        `(the emulator ran ${((to.vblanks - from.vblanks) / seconds).toFixed(1)} of its 59.94 refreshes a second)`;
      t.diagnostic(report);
      assert.ok(!text(await run.file('stderr.txt')), `stderr.txt: ${text(await run.file('stderr.txt'))}`);
    });
  } finally {
    await run.close();
  }
});

// With black pictures the smoothed part of the working image stays one colour,
// and each frame moves it one step: +1 in the drift's channel, -1 in the others.
test('Triangle, Circle and Cross turn the drift to red, green and blue', async () => {
  const black = Buffer.from(picture);
  black.fill(0, black.readUInt32LE(10));
  const run = await started('four-black', { 'img1.bmp': black, 'img2.bmp': black, 'img3.bmp': black, 'img4.bmp': black });
  try {
    // Where the top-left 32 x 32 went between two screens, each all one
    // colour there: the channel it moved n steps towards (n up in it, n down
    // in the others), else null.
    const colourAt = (screen) => [0, 1, 2].map((c) => screen[c]);
    const drift = (a, b) => {
      for (let y = 0; y < 32; ++y)
        for (let x = 0; x < 32; ++x)
          for (let c = 0; c < 3; ++c)
            if (a[4 * (y * W + x) + c] !== a[c] || b[4 * (y * W + x) + c] !== b[c])
              return null;
      const moved = colourAt(b).map((v, c) => (v - a[c] + 256) % 256);
      const towards = moved.findIndex((m) => m > 0 && m < 128);
      return towards >= 0 && moved.every((m, c) => (c === towards ? m : (256 - m) % 256) === moved[towards])
        ? towards : null;
    };
    let screen = null;
    await until('the first frame', START * 1000, async () => {
      screen = await run.step();
      return screen && !screen.subarray(0, 12).every((v, i) => i % 4 === 3 || v === 0) && what(screen) !== 'Loading...';
    }, { every: 0 });
    const names = ['red', 'green', 'blue'];
    for (const [button, towards] of [[null, 0], ['circle', 1], ['cross', 2], ['triangle', 0]]) {
      if (button)
        await run.press(BUTTON[button]);
      const seen = [];
      await until(`the drift towards ${names[towards]}${button ? ` after ${button}` : ''}`, STEPS * 1000, async () => {
        const next = await run.step();
        const moved = drift(screen, next);
        screen = next;
        const now = moved === null ? 'no drift' : names[moved];
        if (seen.at(-1)?.[0] === now)
          ++seen.at(-1)[1];
        else
          seen.push([now, 1]);
        return moved === towards;
      }, { every: 0, describe: () => seen.map(([drift, times]) => `${drift} x ${times}`).join(', ') });
      if (button)
        await run.release(BUTTON[button]);
    }
  } finally {
    await run.close();
  }
});

// A font over 250 columns wide: the .kvf header, and no cells.
const WIDE_FONT = Buffer.alloc(16);
WIDE_FONT.writeInt32LE(-100, 0), WIDE_FONT.writeInt32LE(251, 4), WIDE_FONT.writeInt32LE(12, 8);

for (const { name, files, notice, runs, stderr } of [
  { name: 'no font.kvf', files: { 'font.kvf': null }, notice: false, runs: true, stderr: /^$/ },
  { name: 'a font.kvf that is no .kvf font', files: { 'font.kvf': () => picture }, notice: false, runs: true,
    stderr: /^omss: font\.kvf is not a \.kvf font: it starts with 42 4D .*; the notices are left out\n$/ },
  { name: 'a font.kvf whose glyphs are too wide', files: { 'font.kvf': () => WIDE_FONT }, notice: false, runs: true,
    stderr: /^Error invalid font file format!\nomss: .*251.*; the notices are left out\n$/ },
  { name: 'no img3.bmp', files: { 'img3.bmp': null }, notice: true, runs: false, stderr: /^omss: couldn't load img3\.bmp: .*(missing|no such file).*\n$/ },
  { name: 'an img2.bmp cut short', files: { 'img2.bmp': () => picture.subarray(0, 100000) }, notice: true, runs: false,
    stderr: /^omss: couldn't load img2\.bmp: the file is cut short at 100000 of the 391734 bytes its header gives\n$/ },
]) {
  test(`${name}: ${notice ? '"Loading..."' : 'no notice'}, ${runs ? 'the effect' : 'the start stops'}, ` +
    `${stderr.test('') ? 'nothing in stderr.txt' : 'stderr.txt says why'}`, async () => {
    const run = await started(name.replace(/\W+/g, '-'),
      Object.fromEntries(Object.entries(files).map(([file, data]) => [file, data && data()])));
    try {
      checkStart(await throughStart(run), { notice, runs });
      await run.resume();
      // The message is written at once; an empty stderr.txt stays until the end.
      let now;
      const said = await until('stderr.txt', STEPS * 1000, async () => {
        now = text(await run.file('stderr.txt'));
        return stderr.test(now) && { now };
      }, { describe: () => JSON.stringify(now) });
      assert.match(said.now, stderr);
    } finally {
      await run.close();
    }
  });
}

test('omss-psp.zip: PSP/GAME/omss/ with the program, font and pictures, which show "Loading...", then the effect', async () => {
  const shipped = unzip(await fs.readFile(SHIPPED));
  assert.deepEqual(Object.keys(shipped).sort(), ['EBOOT.PBP', 'font.kvf', 'img1.bmp', 'img2.bmp', 'img3.bmp', 'img4.bmp']
    .map((name) => `PSP/GAME/omss/${name}`));
  assert.ok(shipped['PSP/GAME/omss/EBOOT.PBP'].equals(await fs.readFile(EBOOT)));
  // Where the emulator keeps its memory stick.
  games.set('shipped', zip(Object.fromEntries(Object.entries(shipped).map(([name, data]) => [`data/saves/PPSSPP/${name}`, data]))));
  const run = await started(null, null, await open(browser, base, 'shipped'));
  try {
    const seen = await throughStart(run);
    // Its four pictures differ, so its frames depend on the time it starts at.
    assert.deepEqual(seen.filter((kind) => kind !== 'no screen yet' && kind !== 'black'), ['Loading...', 'something else'],
      `the screens seen: ${seen.join(', ')}`);
    assert.equal(text(await run.file('stderr.txt')), '');
  } finally {
    await run.close();
  }
});

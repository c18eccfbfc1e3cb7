// desktop.mjs: what the desktop build computes, to hold the handheld's
// screens and snapshots against: its frames (recorder) and its notices
// (kvfshow), from build-release/, which ./test.sh psp builds; and its
// default font and pictures, as the build made them (never a person's).
import { execFile } from 'node:child_process';
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
export const release = path.resolve(here, '../../build-release');
export const defaults = path.join(release, 'defaults');
const run = promisify(execFile);

// A 24-bit uncompressed BMP's pixels: rgb(x, y) as [r, g, b], top row 0.
export function bmp(data) {
  if (data.length < 54 || data.toString('latin1', 0, 2) !== 'BM' || data.readUInt16LE(28) !== 24 ||
      data.readUInt32LE(30) !== 0)
    throw new Error('not a 24-bit uncompressed BMP');
  const offset = data.readUInt32LE(10), w = data.readInt32LE(18), h = data.readInt32LE(22);
  const pitch = Math.ceil((w * 3) / 4) * 4, rows = Math.abs(h);
  if (offset + pitch * rows > data.length)
    throw new Error('a BMP cut short');
  return {
    w, h: rows,
    rgb(x, y) {
      const at = offset + (h > 0 ? rows - 1 - y : y) * pitch + 3 * x;
      return [data[at + 2], data[at + 1], data[at]];
    },
  };
}

// Where a notice's text puts ink on the screen, as a set of y * width + x:
// the font drawn by kvfshow at the notice's place.
export async function noticeInk(font, text, width) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'omss-notice-'));
  try {
    const out = path.join(folder, 'notice.bmp');
    await run(path.join(release, 'kvfshow'), [font, out, text], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
    const sample = bmp(await fs.readFile(out));
    const ink = new Set();
    // kvfshow draws the text at (4, 4) in white, its scaled lines in other colours.
    for (let y = 0; y < sample.h; ++y)
      for (let x = 0; x < sample.w; ++x)
        if (sample.rgb(x, y).every((c) => c === 255))
          ink.add((y - 4 + 10) * width + (x - 4 + 10));
    return ink;
  } finally {
    await fs.rm(folder, { recursive: true, force: true });
  }
}

// The desktop's frames 1 to count with the four pictures given (Buffers) and
// the drift red all along, as the run starts: frames.file(n) is the BMP the
// desktop saves of frame n; frames.remove() deletes them.
export async function desktopFrames(pictures, count) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'omss-frames-'));
  await Promise.all(pictures.map((data, i) => fs.writeFile(path.join(folder, `img${i + 1}.bmp`), data)));
  await fs.mkdir(path.join(folder, 'frames'));
  await run(path.join(release, 'recorder'), ['-f', String(count), '-e', '1', '-d', 'r', 'frames'],
    { cwd: folder, env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
  return {
    count,
    file: (n) => fs.readFile(path.join(folder, 'frames', `frame${String(n).padStart(5, '0')}.bmp`)),
    remove: () => fs.rm(folder, { recursive: true, force: true }),
  };
}

// picture.mjs: docs/web.png, the page as a browser shows it at 1280 x 800:
// build-web/site/ (./web.sh build) served on 127.0.0.1 and opened in Debian's
// headless Chromium, in a profile of its own (so that it offers Install), 3 s
// of the effect drifting towards green after a press of O.
//
//   node web/picture.mjs [OUT.png]   (docs/web.png unless given)
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] ?? path.join(here, '../docs/web.png'));
const site = path.join(here, '../build-web/site');
let server, context, profile;
try {
  await fs.access(path.join(site, 'sw.js')).catch(() => {
    throw new Error(`${site} has no complete site: ./web.sh build makes it`);
  });
  server = await serve(site, 0);
  profile = await fs.mkdtemp(path.join(os.tmpdir(), 'omss-picture-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.OMSS_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 800 },
    hasTouch: false,
  });
  const page = context.pages()[0] ?? await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.omss?.state === 'running');
  await page.getByRole('button', { name: 'Install' }).waitFor();
  await page.keyboard.press('o');
  const frames = await page.evaluate(() => omss.frames);
  await page.waitForFunction((f) => omss.frames >= f + 180, frames, { timeout: 60000 });
  await page.screenshot({ path: out });
  console.log(`picture.mjs: wrote ${out}`);
} catch (error) {
  console.error(`picture.mjs: ${error.message}`);
  process.exitCode = 1;
} finally {
  await context?.close();
  server?.close();
  if (profile)
    await fs.rm(profile, { recursive: true, force: true });
}

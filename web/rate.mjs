// rate.mjs: the page's frames a second in headless chromium, paced to the
// display and unpaced (?unpaced: as many as the processor makes), for the
// figures in docs/ (not a test). Each is counted over SECONDS after a second's
// warm-up.
//
//   node web/rate.mjs [SECONDS [SITE]]   (5, build-web/site)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [seconds = '5', site = path.join(here, '../build-web/site')] = process.argv.slice(2);

const server = await serve(site, 0);
const browser = await chromium.launch({ executablePath: process.env.OMSS_CHROMIUM || '/usr/bin/chromium', args: ['--disable-gpu'] });
for (const query of ['', '?unpaced']) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/${query}`);
  await page.waitForFunction(() => window.omss?.state === 'running');
  await page.waitForTimeout(1000);
  const before = await page.evaluate(() => window.omss.frames);
  await page.waitForTimeout(Number(seconds) * 1000);
  const frames = (await page.evaluate(() => window.omss.frames)) - before;
  console.log(`${query || 'paced'}: ${(frames / Number(seconds)).toFixed(0)} frames a second`);
  await page.close();
}
await browser.close();
server.close();

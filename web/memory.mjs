// memory.mjs: what snapshots cost the page's memory over a long session, for
// the figures in docs/performance.md (not a test). Serves build-web/site/, takes N
// snapshots GAP_MS apart in headless chromium, and every 100 prints the
// downloads so far, the bytes in the program's in-memory folder, the page's
// JavaScript heap and array buffers after a garbage collection, and the
// resident memory of every chromium process this run started.
//
//   node web/memory.mjs [N [GAP_MS [SITE]]]   (300, 250, build-web/site)
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [count = '300', gap = '250', site = path.join(here, '../build-web/site')] = process.argv.slice(2);

// Resident memory, in MB, of every process below this one: chromium's.
function chromiumResident() {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=']).toString().trim().split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number));
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of rows)
      if (ours.has(parent) && !ours.has(pid))
        grew = ours.add(pid);
  }
  return rows.filter(([pid]) => pid !== process.pid && ours.has(pid)).reduce((sum, [, , kb]) => sum + kb, 0) / 1024;
}

const server = await serve(site, 0);
const browser = await chromium.launch({ executablePath: process.env.OMSS_CHROMIUM || '/usr/bin/chromium', args: ['--disable-gpu'] });
const context = await browser.newContext({ acceptDownloads: true });
const page = await context.newPage();
let downloads = 0;
page.on('download', async (download) => {
  downloads++;
  await download.delete();
});
await page.goto(`http://127.0.0.1:${server.address().port}/`);
await page.waitForFunction(() => window.omss?.state === 'running');
const cdp = await context.newCDPSession(page);

async function report(when) {
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const files = await page.evaluate(() => Module.FS.readdir('/omss').filter((name) => !name.startsWith('.'))
    .reduce((sum, name) => sum + Module.FS.stat(`/omss/${name}`).size, 0));
  const mb = (bytes) => (bytes / 1e6).toFixed(2);
  console.log(`${when}: ${downloads} downloads; in-memory files ${mb(files)} MB, JS heap ${mb(heap.usedSize)} MB, ` +
              `array buffers ${mb(heap.backingStorageSize ?? 0)} MB; chromium resident ${chromiumResident().toFixed(0)} MB`);
}

await report('start');
for (let i = 1; i <= Number(count); ++i) {
  await page.keyboard.press('s');
  await page.waitForTimeout(Number(gap));
  if (i % 100 === 0)
    await report(`after ${i}`);
}
await page.waitForTimeout(12000); // the downloads' addresses are let go after 10 s
await report('12 s later');
await browser.close();
server.close();

// make-worker.mjs: writes the site's service worker, SITE/sw.js, from
// SOURCE (web/site/sw.js) with the files it keeps (the FILEs of SITE named, and
// the folder's own address, which serves index.html) and BUILD, the first 16
// hex digits of a SHA-256 of their names and bytes: a build whose files differ
// in anything has another cache.
//
//   node web/make-worker.mjs SOURCE SITE FILE...
import { createHash } from 'node:crypto';
import { promises as fs } from 'node:fs';
import path from 'node:path';

const [source, site, ...files] = process.argv.slice(2);
const names = [...new Set(files)].sort();
if (!source || !site || !names.length || names.some((name) => name.includes('/') || name === 'sw.js')) {
  console.error('usage: node make-worker.mjs SOURCE SITE FILE...   (FILE: a name in SITE, not sw.js)');
  process.exit(2);
}
try {
  if (!names.includes('index.html'))
    throw new Error('index.html is not among the files');
  const hash = createHash('sha256');
  for (const name of names) {
    const bytes = await fs.readFile(path.join(site, name));
    hash.update(`${name}\0${bytes.length}\0`).update(bytes);
  }
  const build = hash.digest('hex').slice(0, 16);
  let text = await fs.readFile(source, 'utf8');
  for (const [line, value] of [['const BUILD = \'\';', `const BUILD = '${build}';`],
    ['const FILES = [];', `const FILES = ${JSON.stringify(['./', ...names])};`]]) {
    if (!text.includes(line))
      throw new Error(`${source} has no line "${line}" to fill in`);
    text = text.replace(line, value);
  }
  await fs.writeFile(path.join(site, 'sw.js'), text);
  console.log(`make-worker.mjs: ${names.length} file${names.length === 1 ? '' : 's'} kept for offline use, build ${build}`);
} catch (error) {
  console.error(`make-worker.mjs: ${error.message}`);
  process.exit(1);
}

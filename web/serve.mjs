// serve.mjs: serves a folder as a static site on 127.0.0.1 only, with the
// types browsers need (application/wasm for the program). Only files that lie
// inside the folder once every link is resolved are served: anything outside
// it, or that may not be read, gets a 403; no such file, or something that is
// not a plain file, a 404. No failure stops the server.
//
//   node web/serve.mjs FOLDER [PORT]   (PORT 0: any free one; the address is printed)
import { constants, promises as fs, realpathSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
};

const FORBIDDEN = new Set(['EACCES', 'EPERM']);

function reply(response, status, text) {
  if (response.headersSent) { // the file failed half-way: all the client can be told is that it was cut
    response.destroy();
    return;
  }
  response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
  response.end(`${text}\n`);
}

const refused = (response, error) =>
  FORBIDDEN.has(error?.code) ? reply(response, 403, 'Forbidden') : reply(response, 404, 'Not found');

const inside = (root, file) => file.startsWith(root.endsWith(path.sep) ? root : root + path.sep);

// Where an open file really is; the path it was opened by could have been
// changed into a link after it was checked. Linux shows it in /proc.
async function whereOpened(handle, checked) {
  try {
    return await fs.readlink(`/proc/self/fd/${handle.fd}`);
  } catch {
    return checked;
  }
}

async function answer(root, request, response) {
  let wanted;
  try {
    wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    return reply(response, 404, 'Not found'); // a malformed path names no file
  }
  if (wanted.includes('\0'))
    return reply(response, 404, 'Not found');
  const asked = path.join(root, wanted.endsWith('/') ? `${wanted}index.html` : wanted);
  if (!inside(root, asked))
    return reply(response, 403, 'Forbidden');
  let file;
  try {
    file = await fs.realpath(asked);
  } catch (error) {
    return refused(response, error);
  }
  if (!inside(root, file))
    return reply(response, 403, 'Forbidden');
  if (request.method !== 'GET' && request.method !== 'HEAD')
    return reply(response, 405, 'Only GET and HEAD');

  // Opened without waiting, so that a FIFO put in the folder can't hold the request.
  let handle;
  try {
    handle = await fs.open(file, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch (error) {
    return refused(response, error);
  }
  let streaming = false;
  try {
    const info = await handle.stat();
    if (!inside(root, await whereOpened(handle, file)))
      return reply(response, 403, 'Forbidden');
    if (!info.isFile())
      return reply(response, 404, 'Not found');
    response.writeHead(200, {
      'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
      'content-length': info.size,
      'cache-control': 'no-cache',
    });
    if (request.method === 'HEAD' || info.size === 0)
      return response.end();
    streaming = true;
    // Exactly the bytes announced, or the next answer on a kept-alive
    // connection would be read as part of this one: a file that grows while
    // it is sent (a site rebuilt) is cut at the size it had. One that shrinks,
    // or a read that fails half-way, cuts the response short and closes the
    // connection (pipeline closes both ends), rather than leave the client
    // waiting for the rest.
    let sent = 0;
    pipeline(handle.createReadStream({ start: 0, end: info.size - 1 }), async function* (chunks) {
      for await (const chunk of chunks) {
        sent += chunk.length;
        yield chunk;
      }
      if (sent < info.size)
        throw new Error('the file shrank while it was sent');
    }, response, () => {});
  } finally {
    if (!streaming)
      await handle.close().catch(() => {});
  }
}

// Resolves with the server once it listens; its address is server.address().
export function serve(folder, port = 0) {
  const root = realpathSync(path.resolve(folder));
  const server = createServer((request, response) => {
    answer(root, request, response).catch((error) => refused(response, error));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      server.on('error', (error) => console.error(`serve.mjs: ${error.message}`));
      resolve(server);
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  let server;
  try {
    server = serve(folder, Number(port));
  } catch (error) {
    console.error(`serve.mjs: can't serve ${folder}: ${error.message}`);
    process.exit(1);
  }
  server.then(
    (s) => console.log(`serving ${folder} at http://127.0.0.1:${s.address().port}/ (Ctrl-C stops)`),
    (error) => {
      console.error(`serve.mjs: couldn't serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });
}

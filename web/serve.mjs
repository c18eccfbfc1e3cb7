// serve.mjs: serves a folder as a static site on 127.0.0.1 only, with the
// types browsers need (application/wasm for the program). Nothing outside the
// folder is reachable: a path that leaves it, or names no file, gets a 404.
//
//   node web/serve.mjs FOLDER [PORT]   (PORT 0: any free one; the address is printed)
import { createReadStream, promises as fs } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.bmp': 'image/bmp',
};

// Resolves with the server once it listens; its address is server.address().
export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    let file = null;
    try {
      const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const resolved = path.resolve(root, `.${wanted.endsWith('/') ? `${wanted}index.html` : wanted}`);
      if (resolved.startsWith(root + path.sep) && (await fs.stat(resolved)).isFile())
        file = resolved;
    } catch {
      file = null; // a malformed path or no such file
    }
    if (!file || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(file ? 405 : 404, { 'content-type': 'text/plain; charset=utf-8' });
      response.end(file ? 'Only GET and HEAD\n' : 'Not found\n');
      return;
    }
    response.writeHead(200, {
      'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
      'cache-control': 'no-cache',
    });
    if (request.method === 'HEAD')
      response.end();
    else
      createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port)).then(
    (server) => console.log(`serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`),
    (error) => {
      console.error(`serve.mjs: couldn't serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });
}

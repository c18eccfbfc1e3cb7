// sw.js: the page's service worker. It keeps one build of the site in a cache
// named by the build's content (web/make-worker.mjs writes BUILD and FILES
// into the copy in build-web/site/), and serves from it what the network
// can't give. Online, each file comes from the server as it would without a
// worker, so a new build is what a returning visitor gets; its worker, which
// differs in BUILD, then keeps the new files and removes the old ones.
'use strict';

const BUILD = '';
const FILES = [];
// One cache for each folder the site is served from: others on the same host are left alone.
const PREFIX = `omss ${self.registration.scope} `;
const CACHE = PREFIX + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // From the server, not the browser's own cache, which may hold an older build's.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting(); // nothing is served from the old cache while the network answers
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE)
        await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).catch(async (error) => {
    // A page's address may carry a query (?unpaced): the page is the same.
    const kept = await caches.match(request, { cacheName: CACHE, ignoreSearch: request.mode === 'navigate' });
    if (!kept)
      throw error;
    return kept;
  }));
});

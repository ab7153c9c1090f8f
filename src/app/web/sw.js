// Service worker: keeps every file of this build, so the game starts and plays with the network
// off after the first visit. The build writes the cache name and the file list.
'use strict';
var CACHE = 'gallery-havoc-@VERSION@';
var FILES = @FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('gallery-havoc-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry settings (?autoplay=win): the page itself is the same file.
  var navigate = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(navigate ? './' : request, { ignoreSearch: navigate }).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});

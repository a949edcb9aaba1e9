// The page's service worker: keeps the site's files so the game plays
// offline after one visit. The network comes first (a new build shows at
// once, and the page checks every file's digest); when it fails, the kept
// copy answers.
"use strict";

const kCache = "zelvora-site";
const kSite = ["./", "index.html", "page.js", "cabinet.js", "store.js", "page.css", "manifest.webmanifest",
               "favicon.ico", "icons/zelvora-48.png", "icons/zelvora-128.png",
               "icons/zelvora-256.png", "zelvora.js", "zelvora.wasm", "zelvora.data",
               "zelvora-data.json"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kSite.map((name) => new Request(name, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      if (response.ok && url.search === "") await cache.put(request, response.clone());
      return response;
    } catch (e) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw e;
    }
  })());
});

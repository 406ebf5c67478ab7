// Present only so that browsers offer installing the page as an app.
// It deliberately caches and intercepts nothing: the store service and the
// hot-update engine decide what the page shows, never a stale cache.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// Route-change broadcast: screens outside the router view (the side menu, the
// notification bell) follow navigation through this, not through the router.
import type { RouteLocationNormalized } from 'vue-router';

type Handler = (route: RouteLocationNormalized) => void;

const handlers = new Set<Handler>();
let latest: RouteLocationNormalized | null = null;

export function setRouteEmitter(to: RouteLocationNormalized): void {
  latest = to;
  for (const handler of [...handlers]) handler(to);
}

export function listenRouteChange(handler: Handler, immediate = false): () => void {
  handlers.add(handler);
  if (immediate && latest) handler(latest);
  return () => handlers.delete(handler);
}

export function removeRouteListener(): void {
  handlers.clear();
}

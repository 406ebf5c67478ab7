import { describe, expect, it } from 'vitest';
import { createMemoryHistory, type RouteLocationRaw } from 'vue-router';
import { createAppRouter } from '.';
import { PAGES } from './route-table';
import { routeNameOfPath } from './path-name';

// Every address the table knows, its groups' own addresses, the root, case
// and slash variants and unknown ones must lead where the real router leads.
describe('routeNameOfPath', () => {
  const router = createAppRouter(createMemoryHistory());
  const groups = PAGES.map((page) => '/' + page.path.split('/')[1]);
  const paths = [
    ...PAGES.map((page) => page.path),
    ...groups,
    '/',
    '/index.html',
    '/ORDER',
    '/order/',
    '/trade',
    '/no-such-page',
    '/order/extra',
  ];
  // Redirecting records are followed as a navigation would follow them.
  function routed(path: string): string | null {
    let route = router.resolve(path);
    for (let hops = 0; hops < 3 && route.matched.at(-1)?.redirect; hops += 1) {
      route = router.resolve(route.matched.at(-1)!.redirect as RouteLocationRaw);
    }
    return route.name === 'notFound' || route.name === undefined ? null : String(route.name);
  }
  it.each([...new Set(paths)])('%s', (path) => {
    expect(routeNameOfPath(path)).toBe(routed(path));
  });
});

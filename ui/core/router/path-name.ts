// The route name an address leads to, worked out from the page table alone:
// the signed-out start sends an address to the sign-in page with its route
// as `redirect` before the router (and the rest of the app) has loaded.
import { PAGES } from './route-table';

function normal(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return (trimmed || '/').toLowerCase();
}

// The router's own rules: '/' (and '/index.html') lead to the dashboard, a
// group's address to its first page, addresses compare without case and
// without a trailing slash. Null for an address no page has.
export function routeNameOfPath(path: string): string | null {
  const wanted = normal(path);
  if (wanted === '/' || wanted === '/index.html') return routeNameOfPath('/dashboard');
  const page = PAGES.find((entry) => normal(entry.path) === wanted);
  if (page) return page.name;
  // A group of several pages answers at its first segment with its first page.
  const first = PAGES.find((entry) => normal('/' + entry.path.split('/')[1]) === wanted);
  const group = first ? PAGES.filter((entry) => entry.parent === first.parent) : [];
  return group.length > 1 ? group[0].name : null;
}

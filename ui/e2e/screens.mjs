// The screens built so far and how to measure whether one fits its window;
// shared by the chromium run and the shell's end-to-end tests.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

const uiDir = fileURLToPath(new URL('..', import.meta.url));

export const WINDOW_SIZES = [
  { width: 1440, height: 900 },
  { width: 1180, height: 720 },
];

// Tabs of a page that are tall enough to be measured on their own address
// besides the page's first tab.
const TABBED = { Setting: ['sms', 'appointment'] };

// The routes whose page file exists, so a screen added to the route table
// with its page is measured without a change here. The counter screens are
// the pages of the trade folder: each has the pay button in its footer.
export function builtScreens() {
  const table = readFileSync(join(uiDir, 'core/router/route-table.ts'), 'utf8');
  const entries = [...table.matchAll(/\{ name: '(\w+)', path: '([^']+)', parent: '[^']*', folder: '(\w+)'/g)];
  return entries
    .filter(([, name, , folder]) => existsSync(join(uiDir, folder, 'pages', `${name}.vue`)))
    .map(([, name, path, folder]) => ({ name, path, counter: folder === 'trade' }))
    .flatMap((screen) => [screen, ...(TABBED[screen.name] ?? []).map((tab) => ({ ...screen, path: `${screen.path}?tab=${tab}` }))]);
}

// Runs in the page with a route name and whether it is a counter screen:
// whether that route's page is up and done loading. The router has settled
// on the route, the page-switch fade is over, no spinner shows, nothing
// moves, and a counter screen shows its pay button. A measurement is only
// worth something after this.
export const SHOWN_SCRIPT = `
  const [name, counter] = arguments;
  const router = document.querySelector('#app')?.__vue_app__?.config.globalProperties.$router;
  if (!router || router.currentRoute.value.name !== name) return false;
  const content = document.querySelector('.layout-content .arco-layout-content');
  if (!content || content.children.length === 0) return false;
  if (document.querySelector('.fade-enter-active, .fade-leave-active')) return false;
  const visible = (e) => e.getClientRects().length > 0;
  if ([...document.querySelectorAll('.arco-spin-loading')].some(visible)) return false;
  if (counter && ![...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '开单并收款' && visible(b))) return false;
  return document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity);
`;

// Measures until two measurements in a row agree: late images, fonts or
// lists that grow after the first answer settle before anything is judged.
// `run` evaluates a script body in the page.
export async function steadyMeasure(run, what, waitFor) {
  let last = '';
  return waitFor(`${what} to hold still`, async () => {
    const m = await run(MEASURE_SCRIPT);
    const same = JSON.stringify(m) === last;
    last = JSON.stringify(m);
    return same ? m : null;
  });
}

// Runs in the page: the document's height, the window's, how far the page's
// content reaches below the layout's content pane (which would scroll the
// whole page under the header; 0 when it fits), and where the pay button ends
// (null on a screen without one), and whether the placeholder stands in for
// the page although the screen's page file exists.
export const MEASURE_SCRIPT = `
  const pay = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '开单并收款');
  const pane = document.querySelector('.layout-content > .arco-layout-content');
  return {
    documentHeight: Math.max(document.documentElement.scrollHeight, document.body.scrollHeight),
    paneOverflow: pane ? Math.max(0, pane.scrollHeight - pane.clientHeight) : 0,
    windowHeight: window.innerHeight,
    payBottom: pay ? pay.getBoundingClientRect().bottom : null,
    placeholder: !!document.querySelector('.layout-content > .arco-layout-content > .building-page'),
  };
`;

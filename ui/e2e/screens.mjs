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

// The routes whose page file exists.
export function builtScreens() {
  const table = readFileSync(join(uiDir, 'core/router/route-table.ts'), 'utf8');
  const entries = [...table.matchAll(/\{ name: '(\w+)', path: '([^']+)', parent: '[^']*', folder: '(\w+)'/g)];
  return entries
    .filter(([, name, , folder]) => existsSync(join(uiDir, folder, 'pages', `${name}.vue`)))
    .map(([, name, path]) => ({ name, path }));
}

// Runs in the page: the document's height, the window's, and where the pay
// button ends (null on a screen without one).
export const MEASURE_SCRIPT = `
  const pay = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '开单并收款');
  return {
    documentHeight: Math.max(document.documentElement.scrollHeight, document.body.scrollHeight),
    windowHeight: window.innerHeight,
    payBottom: pay ? pay.getBoundingClientRect().bottom : null,
  };
`;

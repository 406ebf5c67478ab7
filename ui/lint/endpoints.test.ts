// @vitest-environment node
// Every store-service path is declared once, in one api.ts: two declarations
// drift apart in their types.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { expect, test } from 'vitest';

const ui = resolve(__dirname, '..');
// The client itself names the two paths it treats specially.
const CLIENT = join('core', 'http', 'client.ts');
const SKIP = new Set(['node_modules', 'e2e', 'lint', 'build', 'scripts', 'bench', 'public']);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return SKIP.has(name) ? [] : sources(path);
    return /\.(ts|vue)$/.test(name) && !name.endsWith('.test.ts') ? [path] : [];
  });
}

test('each store-service path is declared once, in an api.ts', () => {
  const seen = new Map<string, string[]>();
  for (const file of sources(ui)) {
    for (const m of readFileSync(file, 'utf8').matchAll(/['"`](\/api\/[\w/-]+)['"`]/g)) {
      seen.set(m[1], [...(seen.get(m[1]) ?? []), relative(ui, file)]);
    }
  }
  const misplaced = [...seen].filter(([, files]) => files.length > 1 || !(files[0].endsWith('api.ts') || files[0] === CLIENT));
  expect(misplaced).toEqual([]);
  expect(seen.size).toBeGreaterThan(20);
});

import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { PERMISSION_KEYS } from './permission-keys';

const uiRoot = resolve(__dirname, '..');
const SKIPPED = new Set(['node_modules', 'e2e', 'lint', 'build', 'scripts', 'bench', 'public']);

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return SKIPPED.has(name) ? [] : sources(path);
    return /\.(ts|vue)$/.test(name) && !name.endsWith('.test.ts') ? [path] : [];
  });
}

// A quoted 'group:key' whose group is one of the table's is meant as a key.
function unknownKeysIn(text: string): string[] {
  const groups = new Set([...PERMISSION_KEYS].map((key) => key.split(':')[0]));
  return [...text.matchAll(/['"]([a-z][a-z-]*):([a-z][a-z-]*)['"]/g)]
    .filter(([, group]) => groups.has(group))
    .map(([, group, name]) => `${group}:${name}`)
    .filter((key) => !PERMISSION_KEYS.has(key));
}

describe('permission keys of the page', () => {
  it('the table is read', () => {
    expect(PERMISSION_KEYS.has('member:detail')).toBe(true);
    expect(PERMISSION_KEYS.has('trade:order')).toBe(true);
  });

  it.each([
    [`v-perm="'member:detial'"`, ['member:detial']],
    [`hasPerm("stock:inn") || hasPerm('stock:in')`, ['stock:inn']],
    [`emit('update:visible')`, []],
  ])('finds the unknown keys in %s', (text, found) => {
    expect(unknownKeysIn(text)).toEqual(found);
  });

  it('every key a screen checks is in the table', () => {
    const unknown = sources(uiRoot).flatMap((file) =>
      unknownKeysIn(readFileSync(file, 'utf8')).map((key) => `${relative(uiRoot, file)}: ${key}`),
    );
    expect(unknown).toEqual([]);
  });
});

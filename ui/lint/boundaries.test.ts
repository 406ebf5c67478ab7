// @vitest-environment node
// The import-boundary rule against fixture files, each linted as if it lay
// at the given place in the program.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, test } from 'vitest';

const ui = resolve(__dirname, '..');
const eslint = new ESLint({ cwd: ui });

async function lintAs(fixture: string, place: string): Promise<string[]> {
  const code = readFileSync(join(ui, 'lint', 'fixtures', fixture), 'utf8');
  const [result] = await eslint.lintText(code, { filePath: join(ui, place) });
  return result.messages.map((m) => m.message);
}

describe('import boundaries', () => {
  test.each([
    ['core-imports-feature.ts', 'core/layout/probe.ts', ['core imports no feature ("@/print")']],
    ['shared-imports-feature.ts', 'shared/probe.ts', ['shared imports only core ("../member")']],
    ['feature-inner-import.ts', 'trade/probe.ts', ['reach member only through its index.ts ("@/member/components/MemberForm.vue")']],
    ['endpoint-outside-api.ts', 'member/probe.ts', ['endpoints are declared in the feature\'s api.ts, not here ("post")']],
    ['endpoint-outside-api.ts', 'member/api.ts', []],
    ['feature-through-index.ts', 'trade/probe.ts', []],
    ['root-eager-import.ts', 'core/main.ts', ['the composition root loads features lazily: import("@/print")']],
  ])('%s at %s', async (fixture, place, messages) => {
    expect(await lintAs(fixture, place)).toEqual(messages);
  });
});

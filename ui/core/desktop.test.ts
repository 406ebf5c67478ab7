import { describe, expect, it } from 'vitest';
import { detectDesktop } from './desktop';

const page = (href: string, extra: object = {}) =>
  ({ location: new URL(href), ...extra }) as unknown as Window;

describe('detectDesktop', () => {
  it.each([
    ['the shell scheme', page('app://localhost/'), true],
    ['the shell host', page('http://app.localhost/member'), true],
    ['a page with the command bridge', page('http://127.0.0.1:8787/', { __tolvane__: { invoke: async () => null } }), true],
    ['an ordinary browser on the service', page('http://127.0.0.1:8787/login'), false],
    ['an ordinary site', page('https://shop.example.com/'), false],
  ])('%s', (_label, win, expected) => {
    expect(detectDesktop(win)).toBe(expected);
  });
});

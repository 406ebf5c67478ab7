import { describe, expect, test } from 'vitest';
import { code39Elements, code39Pattern, code39Text, code39Width } from './code39';

const UNITS = { narrow: 2, wide: 6 };

describe('Code 39', () => {
  test.each([
    ['20261217001', '*20261217001*'],
    ['ab-12', '*---12*'],
    ['x.y z$/+%', '*-.- -$/+%*'],
    ['1*2', '*1-2*'],
    ['单号7', '*--7*'],
    ['', '**'],
  ])('%s is encoded as %s', (value, text) => {
    expect(code39Text(value)).toBe(text);
  });

  test.each([
    [11, 416],
    [12, 448],
    [1, 96],
  ])('%i characters are %i pixels wide', (n, width) => {
    const value = '7'.repeat(n);
    expect(code39Width(value, UNITS)).toBe(width);
    expect(code39Elements(value, UNITS).reduce((sum, e) => sum + e.width, 0)).toBe(width);
  });

  test('every pattern has nine elements, three of them wide', () => {
    for (const ch of '0123456789-. $/+%*') {
      const pattern = code39Pattern(ch);
      expect(pattern).toMatch(/^[01]{9}$/);
      expect(pattern.replace(/0/g, '')).toHaveLength(3);
    }
  });

  test('elements alternate bar and space, and a narrow gap closes every character', () => {
    // "*5*": the start character, 5 (wide bar, narrow space, narrow bar,
    // wide space, wide bar, then narrow), and the stop character.
    const elements = code39Elements('5', UNITS);
    expect(elements).toHaveLength(30);
    const five = elements.slice(10, 20);
    expect(five.map((e) => e.width)).toEqual([6, 2, 2, 6, 6, 2, 2, 2, 2, 2]);
    expect(five.map((e) => e.bar)).toEqual([true, false, true, false, true, false, true, false, true, false]);
    const star = elements.slice(0, 10).map((e) => e.width);
    expect(star).toEqual([2, 6, 2, 2, 6, 2, 6, 2, 2, 2]);
  });

  test('a character without a pattern is refused', () => {
    expect(() => code39Pattern('A')).toThrow();
  });
});

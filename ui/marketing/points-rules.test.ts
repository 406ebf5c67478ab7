import { expect, test } from 'vitest';
import { POINTS_DEFAULTS, pointsFormFrom, pointsSaveRequest } from './points-rules';

test('only the fields the answer holds replace the defaults', () => {
  expect(pointsFormFrom({ consume: 5, cash_enable: 1 })).toEqual({ ...POINTS_DEFAULTS, consume: 5, cash_enable: 1 });
  expect(pointsFormFrom(null)).toEqual(POINTS_DEFAULTS);
});

test('a cleared rate saves 0 and a cleared cash rate 100', () => {
  const form = { ...POINTS_DEFAULTS, is_enable: 1, consume: undefined, wemall: undefined, cash_rate: undefined };
  expect(pointsSaveRequest(form)).toEqual({ ...POINTS_DEFAULTS, is_enable: 1, consume: 0, wemall: 0, cash_rate: 100 });
});

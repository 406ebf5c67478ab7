import { describe, expect, it } from 'vitest';
import { quickRange, withTimes } from './date-range';

describe('date range bar', () => {
  // A Sunday at the end of a leap February.
  const now = new Date(2028, 1, 27, 15, 0);
  it.each([
    ['today', ['2028-02-27', '2028-02-27']],
    ['yesterday', ['2028-02-26', '2028-02-26']],
    ['week', ['2028-02-21', '2028-02-27']],
    ['month', ['2028-02-01', '2028-02-29']],
    ['last30', ['2028-01-29', '2028-02-27']],
  ] as const)('%s', (key, range) => {
    expect(quickRange(key, now)).toEqual(range);
  });

  it('adds the day\'s first and last second for callers that want times', () => {
    expect(withTimes(['2028-02-01', '2028-02-29'])).toEqual(['2028-02-01 00:00:00', '2028-02-29 23:59:59']);
  });
});

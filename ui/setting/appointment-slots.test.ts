import { describe, expect, it } from 'vitest';
import { LATEST_NOT_AFTER, SPAN_TOO_SHORT, generateSlots, phoneDigits } from './appointment-slots';

describe('appointment settings', () => {
  it.each([
    [60, 10, '18:00'],
    [45, 13, '18:00'],
    [50, 11, '17:20'],
  ])('09:00 to 18:00 every %i minutes gives %i times, the last %s', (interval, count, last) => {
    const outcome = generateSlots('09:00', '18:00', interval);
    if (!outcome.ok) throw new Error(outcome.error);
    expect(outcome.times).toHaveLength(count);
    expect(outcome.times[0]).toBe('09:00');
    expect(outcome.times.at(-1)).toBe(last);
  });

  it('refuses a span shorter than the interval and a latest not after the earliest', () => {
    expect(generateSlots('09:00', '09:30', 60)).toEqual({ ok: false, error: SPAN_TOO_SHORT });
    expect(generateSlots('10:00', '10:00', 5)).toEqual({ ok: false, error: LATEST_NOT_AFTER });
  });

  it('keeps the digits of a typed phone number, at most eleven', () => {
    expect(phoneDigits('139-1234-5678')).toBe('13912345678');
    expect(phoneDigits('139123456789')).toBe('13912345678');
  });
});

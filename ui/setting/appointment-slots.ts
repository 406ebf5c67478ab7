// The appointment settings tab's bookable times, generated from the earliest
// and latest time and the interval.
export type SlotOutcome =
  | { ok: true; times: string[] }
  | { ok: false; error: string };

export const LATEST_NOT_AFTER = '最晚预约时间必须晚于最早预约时间';
export const SPAN_TOO_SHORT = '最早时间与最晚区间间隔不够预约时间';

const minutes = (hhmm: string) => {
  const [h, m] = hhmm.split(':').map(Number);
  return h * 60 + m;
};
const pad = (n: number) => String(n).padStart(2, '0');

export function generateSlots(earliest: string, latest: string, interval: number): SlotOutcome {
  const from = minutes(earliest);
  const to = minutes(latest);
  if (to <= from) return { ok: false, error: LATEST_NOT_AFTER };
  if (interval * 60 > (to - from) * 60) return { ok: false, error: SPAN_TOO_SHORT };
  const times: string[] = [];
  for (let t = from; t <= to; t += interval) times.push(`${pad(Math.floor(t / 60))}:${pad(t % 60)}`);
  return { ok: true, times };
}

// The phone field keeps digits only, at most 11.
export const phoneDigits = (text: string) => text.replace(/\D/g, '').slice(0, 11);

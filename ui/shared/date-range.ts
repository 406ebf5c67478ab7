// The date range bar's quick ranges, as two "YYYY-MM-DD" days.
export type QuickRange = 'today' | 'yesterday' | 'week' | 'month' | 'last30';

export const QUICK_RANGES: readonly { key: QuickRange; label: string }[] = [
  { key: 'today', label: '今天' },
  { key: 'yesterday', label: '昨天' },
  { key: 'week', label: '本周' },
  { key: 'month', label: '本月' },
  { key: 'last30', label: '近30天' },
];

const pad = (n: number) => String(n).padStart(2, '0');
const day = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const shifted = (d: Date, days: number) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);

export function quickRange(key: QuickRange, now: Date = new Date()): [string, string] {
  switch (key) {
    case 'today':
      return [day(now), day(now)];
    case 'yesterday':
      return [day(shifted(now, -1)), day(shifted(now, -1))];
    case 'week': {
      const monday = shifted(now, -((now.getDay() + 6) % 7));
      return [day(monday), day(shifted(monday, 6))];
    }
    case 'month':
      return [day(new Date(now.getFullYear(), now.getMonth(), 1)), day(new Date(now.getFullYear(), now.getMonth() + 1, 0))];
    case 'last30':
      return [day(shifted(now, -29)), day(now)];
  }
}

// The same range with times, for callers that ask for them.
export const withTimes = ([from, to]: [string, string]): [string, string] => [`${from} 00:00:00`, `${to} 23:59:59`];

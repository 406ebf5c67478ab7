// Walk-in customer data typed into the member strip.
export const MOBILE_WARNING = '请输入正确的 11 位手机号';

export type WalkInEntry = { ok: true; name: string; mobile: string } | { ok: false };

export function checkWalkIn(name: string, mobile: string): WalkInEntry {
  const n = name.trim();
  const m = mobile.trim();
  if (m !== '' && !/^1\d{10}$/.test(m)) return { ok: false };
  return { ok: true, name: n, mobile: m === '' ? '-' : m };
}

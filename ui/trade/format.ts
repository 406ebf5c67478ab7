// Money as the counter screens show it.
import { currencySymbol, moneyNumber } from '@/shared/money';

export const fixed2 = (v: unknown) => moneyNumber(v as string | number).toFixed(2);
export const above0 = (v: unknown) => moneyNumber(v as string | number) > 0;

// The symbol, a blank and the amount to two decimals.
export const money = (v: unknown, symbol = currencySymbol()) => `${symbol} ${fixed2(v)}`;

// The symbol, a blank and the value as the service sent it.
export const moneyAsReceived = (v: unknown, symbol = currencySymbol()) => `${symbol} ${v ?? ''}`;

export interface DeductionRow {
  label: string;
  text: string;
  red?: boolean;
}

export function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

// Year-month-day hours:minutes in local time.
export function heldTime(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

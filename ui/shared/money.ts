// Money as the page shows it: the chosen currency symbol and two decimals.
import { ref } from 'vue';

const CURRENCY_KEY = 'quick-amount-currency';
const DEFAULT_CURRENCY = '¥';

// The symbols the quick-amount screen offers, in its order.
export const CURRENCY_SYMBOLS = ['¥', '$', '€', '£', '₩', '₽', '₫', '฿', '₹'] as const;

// Bumped by every choice, so that what shows the symbol draws it again.
const choices = ref(0);

export function currencySymbol(): string {
  void choices.value;
  return localStorage.getItem(CURRENCY_KEY) || DEFAULT_CURRENCY;
}

export function chooseCurrencySymbol(symbol: string): void {
  localStorage.setItem(CURRENCY_KEY, symbol);
  choices.value += 1;
}

export function moneyNumber(value: string | number | null | undefined): number {
  const n = typeof value === 'number' ? value : Number.parseFloat(value ?? '');
  return Number.isFinite(n) ? n : 0;
}

export function formatMoney(value: string | number | null | undefined): string {
  return currencySymbol() + moneyNumber(value).toFixed(2);
}

// A money value as the service keeps it: two decimals, half away from zero
// (12.345 -> 12.35, which binary floating point alone would make 12.34).
export function roundMoney(value: number): number {
  if (!Number.isFinite(value)) return 0;
  const sign = value < 0 ? -1 : 1;
  return (sign * Math.round(Math.abs(value) * 100 + 1e-7)) / 100;
}

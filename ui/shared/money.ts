// Money as the page shows it: the chosen currency symbol and two decimals.
const CURRENCY_KEY = 'quick-amount-currency';
const DEFAULT_CURRENCY = '¥';

export function currencySymbol(): string {
  return localStorage.getItem(CURRENCY_KEY) || DEFAULT_CURRENCY;
}

export function moneyNumber(value: string | number | null | undefined): number {
  const n = typeof value === 'number' ? value : Number.parseFloat(value ?? '');
  return Number.isFinite(n) ? n : 0;
}

export function formatMoney(value: string | number | null | undefined): string {
  return currencySymbol() + moneyNumber(value).toFixed(2);
}

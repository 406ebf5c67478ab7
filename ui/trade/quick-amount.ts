// Quick amount ("快捷收款"): the one line an amount makes, what a typed
// amount does, the screen's part of the deal request and the rows of the
// confirmation. The service prices the sale; these only carry the amount.
import { moneyNumber } from '@/shared/money';
import { above0, money, moneyAsReceived, type DeductionRow } from './format';
import type { DealResult, StaffAssignment } from './types';

export const QUICK_AMOUNT_NAME = '快捷收款';

export interface QuickAmountLine {
  name: string;
  price: string;
  image: string;
  original_price: string;
  staffs: StaffAssignment[];
}

export const emptyLine = (): QuickAmountLine => ({
  name: QUICK_AMOUNT_NAME,
  price: '0.00',
  image: '',
  original_price: '0.00',
  staffs: [],
});

export type AmountStep =
  // Zero or below: the field empties itself, nothing is sent.
  | { kind: 'refuse' }
  // Emptied: the figures drop to 0 without a request.
  | { kind: 'empty' }
  // Above 0: the line takes it and a preview follows the typing.
  | { kind: 'price'; price: string };

export function amountStep(amount: number | string | null | undefined): AmountStep {
  if (amount === null || amount === undefined || amount === '') return { kind: 'empty' };
  const n = moneyNumber(amount);
  if (!(n > 0)) return { kind: 'refuse' };
  return { kind: 'price', price: n.toFixed(2) };
}

export const hasAmount = (line: QuickAmountLine): boolean => moneyNumber(line.price) > 0;

export const countText = (line: QuickAmountLine): string => `已选 ${hasAmount(line) ? 1 : 0} 个项目`;

// The screen's fields of the deal request.
export function quickAmountFields(line: QuickAmountLine, useIntegral: boolean, couponId: number) {
  return {
    name: line.name,
    price: line.price,
    image: line.image,
    original_price: line.original_price,
    staffs: line.staffs,
    use_integral: useIntegral ? 1 : 0,
    coupon_id: couponId,
  };
}

// The confirmation's rows: those before the points ...
export function rowsBeforePoints(r: DealResult, symbol: string): DeductionRow[] {
  const rows: DeductionRow[] = [];
  if (above0(r.total_deduct_price)) rows.push({ label: '会员优惠：', text: money(r.total_deduct_price, symbol) });
  if (above0(r.grade_discount_price)) rows.push({ label: '等级折扣：', text: money(r.grade_discount_price, symbol) });
  if (above0(r.balance_deduct)) rows.push({ label: '余额抵扣：', text: moneyAsReceived(r.balance_deduct, symbol) });
  return rows;
}

// ... and the coupon after them.
export function rowsAfterPoints(couponDiscount: number | string, symbol: string): DeductionRow[] {
  return above0(couponDiscount) ? [{ label: '优惠券：', text: `-${money(couponDiscount, symbol)}`, red: true }] : [];
}

// The commit's own checks, in order; null when it may go.
// The staff dialog's calculation: the amount's commission for the ticked
// staff, nothing while none is ticked or there is no amount.
export function amountCommission(line: QuickAmountLine, ticked: { id: number; is_appoint: 0 | 1 }[]) {
  if (ticked.length === 0 || !hasAmount(line)) return null;
  return { type: 'fast-stored', amount: moneyNumber(line.price), staffs: ticked };
}

export function commitProblem(line: QuickAmountLine, result: DealResult, paymentId: number | null): string | null {
  if (!hasAmount(line)) return '请输入正确的收款金额';
  if (paymentId === null && above0(result.pay_amount)) return '请选择收款方式';
  return null;
}

// Card sale ("充值办卡"): the one line each mode builds, the mode's part of
// the deal request, and the checks before a line is built. The service
// prices the sale; these only carry what the cashier chose.
import { moneyNumber } from '@/shared/money';
import type { CartLine, TradeMember } from './types';

export type ApplyMode = '1' | '2' | '3';
export const MODE_KEY = 'apply-card-type';

export function storedMode(): ApplyMode {
  const m = localStorage.getItem(MODE_KEY);
  return m === '2' || m === '3' ? m : '1';
}

export interface CardChoice {
  id: number;
  name: string;
  price: string | number;
  type: number;
}

export interface TopUpForm {
  amount: number | undefined;
  price: number | undefined;
}

export interface UsesItem {
  product_id: number;
  name: string;
  number: number;
}

export interface AddUsesForm {
  price: number | undefined;
  products: UsesItem[];
}

const two = (v: unknown) => moneyNumber(v as string | number).toFixed(2);

function line(id: number, name: string, price: string, original: string, type: number, total: string): CartLine {
  return {
    key: `${id}-${name}`,
    id,
    name,
    image: '',
    // The line's price travels as the cashier typed it in mode 1.
    price: price as unknown as number,
    original_price: original as unknown as number,
    type,
    stock: 0,
    number: 1,
    total: total as unknown as number,
  };
}

export function cardLine(card: CardChoice): CartLine {
  const price = String(card.price);
  return line(card.id, card.name, price, price, card.type, price);
}

export function topUpLine(form: TopUpForm): CartLine {
  return line(1, '快捷充值', two(form.price), two(form.amount), 3, two(form.amount));
}

export function addUsesLine(form: AddUsesForm): CartLine {
  return line(1, '快捷充次', two(form.price), two(form.price), 3, two(form.price));
}

// Why "确定" builds no line, or nothing when it may.
export function topUpProblem(form: TopUpForm): string | null {
  return moneyNumber(form.amount ?? 0) > 0 && moneyNumber(form.price ?? 0) > 0 ? null : '请输入充值金额和实收金额';
}

export function addUsesProblem(form: AddUsesForm): string | null {
  if (form.products.length === 0) return '请选择充值项目';
  if (form.price === undefined || form.price === null || String(form.price) === '') return '请输入实收金额';
  return null;
}

// What the 300 ms update decides: a line when the mode's form is complete.
export function autoLine(mode: ApplyMode, topUp: TopUpForm, uses: AddUsesForm): CartLine | null {
  if (mode === '2') return topUpProblem(topUp) ? null : topUpLine(topUp);
  if (mode === '3') return uses.products.length > 0 && moneyNumber(uses.price ?? 0) > 0 ? addUsesLine(uses) : null;
  return null;
}

// The mode's fields of the request; all three forms travel every time.
export function applyCardFields(mode: ApplyMode, cart: CartLine[], topUp: TopUpForm, uses: AddUsesForm) {
  const first = cart[0];
  const amountForm: Record<string, unknown> = {};
  if (topUp.amount !== undefined && topUp.amount !== null) amountForm.amount = topUp.amount;
  if (topUp.price !== undefined && topUp.price !== null) amountForm.price = topUp.price;
  const fields: Record<string, unknown> = {
    type: mode,
    amount_form: amountForm,
    times_form: {
      price: uses.price,
      products: uses.products.map((p) => ({ product_id: p.product_id, name: p.name, number: p.number })),
    },
    card_id: first?.id,
    pay_amount: mode === '1' && first ? first.price : 0,
  };
  if (first?.staffs) fields.staffs = first.staffs;
  return fields;
}

// A card needs somebody to hold it: a member, or at least a typed mobile.
export function hasCustomer(member: TradeMember): boolean {
  return !!member.id || (!!member.mobile && member.mobile !== '-');
}

export const countText = (lines: number) => `已选 ${lines} 张会员卡`;

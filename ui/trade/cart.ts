// Cart lines of Quick order and what the deal request carries for them.
import type { Product } from '@/product';
import { moneyNumber, roundMoney } from '@/shared/money';
import type { CartLine } from './types';

export const MAX_QUANTITY = 999;

export function uuid(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (c) => {
    const r = (Math.random() * 16) | 0;
    return (c === 'x' ? r : (r & 0x3) | 0x8).toString(16);
  });
}

export function lineFromProduct(p: Product): CartLine {
  const price = moneyNumber(p.price);
  return {
    key: uuid(),
    id: p.id,
    name: p.name,
    image: p.images?.[0] ?? '',
    price,
    original_price: price,
    type: Number(p.type),
    stock: Number(p.stock ?? 0),
    number: 1,
    total: price,
  };
}

// Goods with stock cap the quantity at the stock; a card item at its uses
// left (at least 1) unless unlimited; everything else at 999.
export function maxQuantity(line: CartLine): number {
  if (line.uses_left !== undefined) return line.number_type === 2 ? MAX_QUANTITY : Math.max(1, line.uses_left);
  return line.type === 1 && line.stock > 0 ? line.stock : MAX_QUANTITY;
}

export function dealLines(cart: CartLine[]) {
  return cart.map((l) => ({
    id: l.id,
    price: l.price,
    number: l.number,
    staffs: l.staffs ?? [],
    is_custom_price: moneyNumber(l.price) !== moneyNumber(l.original_price),
  }));
}

// A price typed into the cart: what the field shows and what the deal sends
// are the same two-decimal figure; below zero is zero.
export function cartPrice(typed: number | null | undefined): number {
  const n = typeof typed === 'number' && Number.isFinite(typed) ? typed : 0;
  return n > 0 ? roundMoney(n) : 0;
}

// The order discount as typed: two decimals within 0 … the order's total.
export function discountValue(typed: number, max: number): number {
  return Math.min(cartPrice(typed), Math.max(0, roundMoney(max)));
}

export const countText = (n: number) => `已选 ${n} 个项目`;

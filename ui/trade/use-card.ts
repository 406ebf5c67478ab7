// "扣卡结账": the card chooser's rows, a card's items, the lines they make
// and what each kind of deal request carries.
import type { HeldCard, HeldCardItem } from '@/member';
import type { Product } from '@/product';
import { moneyNumber } from '@/shared/money';
import { dealLines, lineFromProduct, uuid } from './cart';
import type { CartLine } from './types';

export const KIND_KEY = 'use-card-product-type';
export const NO_CARD_NAME = '会员卡';
export const STORED_TYPE = 3;

export interface CurrentCard {
  id: number | string | null;
  type: number;
  current_number: number;
  name: string;
}

export const noCard = (): CurrentCard => ({ id: null, type: 0, current_number: 0, name: NO_CARD_NAME });

// One item of a card in the grid: the product and what the card holds of it.
export interface CardItem extends Product {
  card_cost_price: number;
  number: number;
  number_type: number;
  card_id: number | string;
}

const productName = (i: HeldCardItem) => String(i.product?.name ?? '');

// The chooser: the stored balance first (when there is any), then the cards
// with their uses spelled out for count and time cards.
export function chooserRows(balance: unknown, cards: HeldCard[], symbol: string, freshId: () => string): HeldCard[] {
  const rows: HeldCard[] = [];
  if (moneyNumber(balance as string) > 0)
    rows.push({ id: freshId(), name: '储值卡', type: STORED_TYPE, type_name: '储值卡', surplus: `余额：${symbol}${balance}` });
  for (const card of cards) {
    const items = card.products ?? [];
    let surplus = card.surplus;
    if (card.type_name === '次卡') surplus = items.map((i) => `${productName(i)} x ${i.current_number} 次`).join(', ');
    else if (card.type_name === '时长卡')
      surplus = items
        .map((i) => `${productName(i)} x ${Number(i.number_type) === 2 ? '不限次数' : `${i.current_number}次`}`)
        .join(', ');
    rows.push({ ...card, surplus });
  }
  return rows;
}

export function cardItems(card: HeldCard): CardItem[] {
  return (card.products ?? []).map((i) => {
    const cost = Number(i.cost_price);
    return {
      ...(i.product as Product),
      card_cost_price: Number.isFinite(cost) ? cost : 0,
      number: Number(i.current_number) || 0,
      number_type: Number(i.number_type) || 1,
      card_id: card.id,
    };
  });
}

export const itemAvailable = (item: Pick<CardItem, 'number' | 'number_type'>) => item.number > 0 || item.number_type === 2;

export function lineFromCardItem(item: CardItem): CartLine {
  return {
    ...lineFromProduct(item),
    key: uuid(),
    card_id: item.card_id,
    card_cost_price: item.card_cost_price,
    uses_left: item.number,
    number_type: item.number_type,
  };
}

// The card deal sends every field of each line; the stored balance goes
// through the normal deal with its few.
export function useCardFields(card: CurrentCard, cart: CartLine[], changeGive: number | null) {
  if (card.type === STORED_TYPE) return { products: dealLines(cart), change_give: changeGive ?? 0 };
  return {
    products: cart.map((l) => ({
      key: l.key,
      id: l.id,
      card_id: l.card_id,
      card_cost_price: l.card_cost_price ?? 0,
      name: l.name,
      image: l.image,
      price: l.price,
      original_price: l.original_price,
      type: l.type,
      stock: l.stock,
      number: l.number,
      total: l.total,
      staffs: l.staffs ?? [],
    })),
    card_id: card.id,
    pay_amount: 0,
    change_give: changeGive ?? 0,
  };
}

// "余额支付" among the store's payment types.
export const BALANCE_PAYMENT_ID = 3;

import { describe, expect, it } from 'vitest';
import { maxQuantity } from './cart';
import { cardItems, chooserRows, itemAvailable, lineFromCardItem, noCard, useCardFields } from './use-card';
import type { HeldCard } from '@/member';

const countCard: HeldCard = {
  id: 5,
  name: '十次卡',
  type: 1,
  type_name: '次卡',
  surplus: 'x',
  valid_type_name: '永久有效',
  products: [
    { product: { id: 11, name: '洗头', price: '30.00', type: 2 }, current_number: 2, number_type: 1, cost_price: '25.5' },
    { product: { id: 12, name: '按摩', price: '80.00', type: 2 }, current_number: 0, number_type: 1, cost_price: 'n/a' },
  ],
};
const timeCard: HeldCard = {
  id: 6,
  name: '月卡',
  type: 4,
  type_name: '时长卡',
  products: [
    { product: { id: 13, name: '护理' }, current_number: 0, number_type: 2 },
    { product: { id: 14, name: '修剪' }, current_number: 3, number_type: 1 },
  ],
};
const sharedCard: HeldCard = { id: 7, name: '通卡', type: 2, type_name: '通用次卡', surplus: '余 3 次', current_number: 3, products: [] };

describe('card chooser rows', () => {
  it('puts the stored balance first and spells out count and time cards', () => {
    const rows = chooserRows('120', [countCard, timeCard, sharedCard], '¥', () => 'fresh');
    expect(rows.map((r) => [r.id, r.name, r.type, r.surplus])).toEqual([
      ['fresh', '储值卡', 3, '余额：¥120'],
      [5, '十次卡', 1, '洗头 x 2 次, 按摩 x 0 次'],
      [6, '月卡', 4, '护理 x 不限次数, 修剪 x 3次'],
      [7, '通卡', 2, '余 3 次'],
    ]);
  });

  it.each([['0.00'], [0], [undefined]])('has no stored row with balance %s', (balance) => {
    expect(chooserRows(balance, [], '¥', () => 'x')).toEqual([]);
  });
});

describe('card items and lines', () => {
  it.each([
    [countCard, 0, 2, 2, true],
    [countCard, 1, 0, 1, false],
    [timeCard, 0, 0, 999, true],
    [timeCard, 1, 3, 3, true],
  ])('%#: item %i has %i uses, its line goes up to %i, available %s', (held, index, uses, max, available) => {
    const item = cardItems(held)[index];
    expect(item.number).toBe(uses);
    expect(itemAvailable(item)).toBe(available);
    expect(maxQuantity(lineFromCardItem(item))).toBe(max);
  });

  it('takes the cost price as a number, 0 when it is none', () => {
    expect(cardItems(countCard).map((i) => i.card_cost_price)).toEqual([25.5, 0]);
  });

  it('sends every field of a card line, and only the few for the stored balance', () => {
    const line = lineFromCardItem(cardItems(countCard)[0]);
    const card = { id: 5, type: 1, current_number: 0, name: '十次卡' };
    const fields = useCardFields(card, [line], null) as { products: Record<string, unknown>[]; card_id: unknown };
    expect(Object.keys(fields.products[0]).sort()).toEqual(
      ['card_cost_price', 'card_id', 'id', 'image', 'key', 'name', 'number', 'original_price', 'price', 'staffs', 'stock', 'total', 'type'].sort(),
    );
    expect(fields).toMatchObject({ card_id: 5, pay_amount: 0, change_give: 0 });
    expect(fields.products[0]).toMatchObject({ id: 11, card_id: 5, card_cost_price: 25.5, number: 1 });

    const normal = useCardFields({ ...noCard(), id: 'uuid', type: 3 }, [line], 2) as { products: Record<string, unknown>[] };
    expect(Object.keys(normal.products[0]).sort()).toEqual(['id', 'is_custom_price', 'number', 'price', 'staffs']);
    expect(normal).toMatchObject({ change_give: 2 });
    expect(normal).not.toHaveProperty('card_id');
  });
});

import { describe, expect, test } from 'vitest';
import { cartPrice, dealLines, discountValue, lineFromProduct, maxQuantity } from './cart';
import type { Product } from '@/product';

const product = (over: Partial<Product>): Product => ({ id: 1, type: 1, name: '洗发水', images: ['a.png', 'b.png'], price: '12.50', stock: 3, ...over });

describe('cart lines', () => {
  test.each([
    ['goods with stock 3', { type: 1, stock: 3 }, 3],
    ['goods with stock 0', { type: 1, stock: 0 }, 999],
    ['a service item', { type: 2, stock: 10 }, 999],
  ] as const)('%s go up to the right quantity', (_n, over, max) => {
    expect(maxQuantity(lineFromProduct(product(over as Partial<Product>)))).toBe(max);
  });

  test('a new line starts at the product price with the first picture and a fresh key', () => {
    const a = lineFromProduct(product({}));
    const b = lineFromProduct(product({}));
    expect(a).toMatchObject({ id: 1, price: 12.5, original_price: 12.5, number: 1, total: 12.5, image: 'a.png' });
    expect(a.key).not.toBe(b.key);
  });

  test('is_custom_price follows a numeric comparison with the list price', () => {
    const same = { ...lineFromProduct(product({})), price: 12.5 };
    const changed = { ...lineFromProduct(product({})), price: 10, number: 2 };
    expect(dealLines([same, changed])).toEqual([
      { id: 1, price: 12.5, number: 1, staffs: [], is_custom_price: false },
      { id: 1, price: 10, number: 2, staffs: [], is_custom_price: true },
    ]);
  });

  test.each([
    [12.345, 12.35],
    [1.005, 1.01],
    [0.1 + 0.2, 0.3],
    [-5, 0],
    [undefined, 0],
    [Number.NaN, 0],
    [9.9, 9.9],
  ])('a typed price %s is sent and shown as %s', (typed, sent) => {
    expect(cartPrice(typed)).toBe(sent);
  });

  test.each([
    [5.555, 100, 5.56],
    [150, 100, 100],
    [-1, 100, 0],
    [3, 0, 0],
  ])('an order discount typed as %s with a total of %s is %s', (typed, max, value) => {
    expect(discountValue(typed, max)).toBe(value);
  });
});

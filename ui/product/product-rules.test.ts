import { describe, expect, it } from 'vitest';
import {
  asPicks,
  emptyProductForm,
  pickerScrollHeight,
  pickerTitle,
  productFormFrom,
  productSaveBody,
  togglePick,
} from './product-rules';
import type { PickedItem, Product } from './types';

const detail: Product = {
  id: 9,
  type: 1,
  name: '洗发水',
  bar_code: '',
  category_id: null,
  category: null,
  images: ['/uploads/1/a.png'],
  price: '25.00',
  member_price: '0.00',
  cost_price: '12.50',
  original_price: null,
  stock: 0,
  stock_warn: 5,
  sales_count: 3,
  online: 1,
  integral_switch: 0,
  integral: 0,
  subtitle: '大瓶',
  unit: '瓶',
  remark: '',
  content: '',
};

describe('product form', () => {
  it('a new form holds only the kind and an empty picture list', () => {
    expect(emptyProductForm(2)).toEqual({ type: 2, images: [] });
    expect(productSaveBody(emptyProductForm(1), null)).toEqual({ type: 1, images: [] });
  });

  it('an edited product leaves empty, zero and false values out of its fields', () => {
    const form = productFormFrom(detail);
    expect(form.stock).toBeUndefined();
    expect(form.member_price).toBeUndefined();
    expect(form.online).toBe(1);
    expect(form.price).toBe(25);
    expect(form.cost_price).toBe(12.5);
    expect(form.images).toEqual(['/uploads/1/a.png']);
    expect(form.images).not.toBe(detail.images);
  });

  it('saving an untouched edit sends no stock and keeps the fields without inputs', () => {
    const form = productFormFrom(detail);
    const body = productSaveBody(form, { ...form });
    expect(body).not.toHaveProperty('stock');
    expect(body).not.toHaveProperty('member_price');
    expect(body).not.toHaveProperty('category');
    expect(body).toMatchObject({ id: 9, type: 1, name: '洗发水', price: 25, subtitle: '大瓶', unit: '瓶', stock_warn: 5 });
  });

  it.each([
    ['a filled empty field goes', { stock: 4 }, { stock: 4 }],
    ['a field the user erased goes as null', { cost_price: undefined }, { cost_price: null }],
    ['a cleared category goes as null', { category_id: null }, { category_id: null }],
  ])('%s', (_label, change, expected) => {
    const form = productFormFrom(detail);
    const original = { ...form };
    expect(productSaveBody({ ...form, ...change }, original)).toMatchObject(expected);
  });

  it('sends the points price only while points exchange is on', () => {
    const base = { type: 1 as const, images: [], name: 'x', price: 1, integral: 30 };
    expect(productSaveBody({ ...base, integral_switch: 1 }, null)).toMatchObject({ integral: 30 });
    expect(productSaveBody({ ...base, integral_switch: 0 }, null)).not.toHaveProperty('integral');
  });
});

describe('product picker', () => {
  it.each([
    [1, '选择商品'],
    [2, '选择服务项目'],
    [undefined, '选择服务项目'],
  ] as const)('kind %j is titled %s', (kind, title) => {
    expect(pickerTitle(kind)).toBe(title);
  });

  const a = { id: 1, name: 'A' };
  const b = { id: 2, name: 'B' };
  const picked = (...rows: { id: number; name: string }[]): PickedItem[] =>
    rows.map((r) => ({ product_id: r.id, name: r.name, number: 1 }));

  it.each([
    ['single: choosing another replaces the preset', picked(a), b, true, 'single', picked(b)],
    ['single: choosing from nothing', [], a, true, 'single', picked(a)],
    ['single: clearing keeps the one chosen last', picked(a), a, false, 'single', picked(a)],
    ['multiple: adds beside picks from other pages', picked(a), b, true, 'multiple', picked(a, b)],
    ['multiple: selecting twice adds once', picked(a), a, true, 'multiple', picked(a)],
    ['multiple: clearing removes only that one', picked(a, b), a, false, 'multiple', picked(b)],
  ] as const)('%s', (_label, picks, row, selected, mode, expected) => {
    expect(togglePick([...picks], row, selected, mode)).toEqual(expected);
  });

  it('given items become picks with number 1', () => {
    expect(asPicks([{ product_id: 5, name: '洗车' }])).toEqual([{ product_id: 5, name: '洗车', number: 1 }]);
  });

  it.each([
    [500, 240],
    [600, 240],
    [800, 440],
    [1000, 640],
    [1400, 640],
  ])('window height %d gives a table of %d', (height, expected) => {
    expect(pickerScrollHeight(height)).toBe(expected);
  });
});

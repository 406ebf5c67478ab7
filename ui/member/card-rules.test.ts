import { describe, expect, it } from 'vitest';
import { cardBody, cardFormErrors, cardFormFrom, contentText, emptyCardForm, mergePicks } from './card-rules';
import type { CardForm, CardTemplate } from './types';

const service = { product_id: 7, name: '剪发', number: 1, number_type: 1 as const };
const form = (patch: Partial<CardForm>): CardForm => ({ ...emptyCardForm(), name: '卡', price: 100, ...patch });

describe('card form rules per kind', () => {
  it.each([
    ['count card without services', form({ type: 1 }), { products: '请选择卡项内容' }],
    ['count card complete', form({ type: 1, products: [service] }), {}],
    ['shared-count card without its count', form({ type: 2, products: [service] }), { products_count: '请输入包含项目的总次数' }],
    ['stored-value card needs no services', form({ type: 3, charge_money: '1000' }), {}],
    ['stored-value card without money', form({ type: 3 }), { charge_money: '请输入储值金额' }],
    ['time card without days', form({ type: 4, valid_type: 2, products: [service] }), { valid_days: '请输入有效天数' }],
    ['days chosen but empty', form({ type: 1, valid_type: 2, products: [service] }), { valid_days: '请输入有效天数' }],
    ['no name, no price', { ...emptyCardForm(), products: [service] }, { name: '请输入卡项名称', price: '请输入售价' }],
  ])('%s', (_name, f, errors) => {
    expect(cardFormErrors(f)).toEqual(errors);
  });

  it('sends a time card always by days, unlimited services with 0, counted ones at least 1', () => {
    const body = cardBody(
      form({
        type: 4,
        valid_type: 1,
        valid_days: 30,
        products: [
          { ...service, number: 5, number_type: 2 },
          { product_id: 8, name: '洗头', number: '', number_type: 1 },
        ],
      }),
    );
    expect(body.valid_type).toBe(2);
    expect(body.products.map((p) => [p.number, p.number_type])).toEqual([
      [0, 2],
      [1, 1],
    ]);
  });

  it('sends an empty gift as 0 and no services for a stored-value card', () => {
    const body = cardBody(form({ type: 3, charge_money: '500', gift_money: '', products: [service] }));
    expect(body.gift_money).toBe(0);
    expect(body.products).toEqual([]);
    expect(cardBody(form({ type: 3, charge_money: '500', gift_money: '50.5' })).gift_money).toBe(50.5);
  });

  it('keeps whether a service picked again was unlimited, with every count back at 1', () => {
    const merged = mergePicks([{ ...service, number: 9, number_type: 2 }], [
      { product_id: 7, name: '剪发' },
      { product_id: 8, name: '洗头' },
    ]);
    expect(merged.map((p) => [p.product_id, p.number, p.number_type])).toEqual([
      [7, 1, 2],
      [8, 1, 1],
    ]);
  });
});

describe('card list texts', () => {
  const row = (patch: Partial<CardTemplate>) => ({ type: 1, products: [], total_money: '', ...patch }) as CardTemplate;
  it.each([
    ['count card', row({ type: 1, products: [{ product_id: 1, name: 'A', number: 2 }, { product_id: 2, name: 'B', number: 3 }] }), 'A x 2；B x 3'],
    ['time card', row({ type: 4, products: [{ product_id: 1, name: 'A', number: 0 }, { product_id: 2, name: 'B', number: 4 }] }), 'A x 不限次数；B x 4次'],
    ['stored-value card', row({ type: 3, total_money: '2200.50' }), '2200.50 元'],
    ['stored-value card without money', row({ type: 3 }), '0 元'],
  ])('%s', (_n, r, text) => {
    expect(contentText(r)).toBe(text);
  });

  it('opens an unlimited time-card service without a number', () => {
    const f = cardFormFrom(
      row({ id: 3, type: 4, valid_type: 2, valid_days: 30, price: '9.90', products: [{ product_id: 1, name: 'A', number: 0 }] }),
    );
    expect(f.products[0]).toMatchObject({ number: null, number_type: 2 });
    expect(f.valid_days).toBe(30);
  });
});

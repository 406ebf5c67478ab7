import { describe, expect, it } from 'vitest';
import {
  cardBalanceText,
  cardRows,
  cardStatus,
  cardValidity,
  exchangeMax,
  revokeQuestion,
  tableHeight,
  tablePageSize,
  yuanText,
} from './profile-rules';
import type { HeldCard } from './types';

const item = (name: string, current_number: number, number_type = 1) => ({ product: { name }, current_number, number_type });
const card = (over: Partial<HeldCard>): HeldCard => ({ id: 1, name: 'c', type: 1, type_name: '', ...over });

describe('held card texts', () => {
  it.each([
    [card({ type: 1, products: [item('洗头', 2), item('按摩', 0)] }), '洗头 x 2次、按摩 x 0次'],
    [card({ type: 2, products: [item('A', 0), item('B', 0)], current_number: 3, origin_number: 10 }), 'A、B通用，余 3/10 次'],
    [card({ type: 4, products: [item('护理', 0, 2), item('修剪', 4)] }), '护理 x 不限次数、修剪 x 4次'],
    [card({ type: 3, surplus: '120.00' }), '120.00'],
  ])('%# reads %s', (c, text) => {
    expect(cardBalanceText(c)).toBe(text);
  });

  it.each([
    [{ finished: 1, valid: 0 }, '已用尽', 'red'],
    [{ finished: 0, valid: 0 }, '已过期', 'orange'],
    [{ finished: 0, valid: 1 }, '有效', 'green'],
  ])('status of %j is %s', (c, text, color) => {
    expect(cardStatus(c)).toEqual({ text, color });
  });

  it.each([
    [{ valid_type: 1, valid_time: '2027-01-01' }, '永久有效'],
    [{ valid_type: 2, valid_time: '2027-01-01' }, '2027-01-01'],
    [{ valid_type: 2, valid_time: '' }, '-'],
  ])('validity of %j is %s', (c, text) => {
    expect(cardValidity(c)).toBe(text);
  });

  it('puts the stored balance first only when above 0', () => {
    const held = [card({ id: 7, valid: 1, finished: 0 })];
    expect(cardRows('0.00', held).map((r) => r.id)).toEqual([7]);
    const rows = cardRows('120.5', held);
    expect(rows.map((r) => [r.name, r.type, cardBalanceText(r), cardStatus(r).text, cardValidity(r)])).toEqual([
      ['储值余额', 3, '120.5', '有效', '永久有效'],
      ['c', 1, '', '有效', '-'],
    ]);
  });
});

describe('profile figures', () => {
  it.each([
    [900, false, 518, 12],
    [900, true, 454, 10],
    [500, false, 200, 10],
    [1300, false, 918, 21],
  ])('a window %i high (points tab %s) gives %i pixels and %i rows', (h, points, height, rows) => {
    expect(tableHeight(h, points)).toBe(height);
    expect(tablePageSize(h, points)).toBe(rows);
  });

  it.each([
    [-20, '撤销后将退回 20 积分'],
    [20, '撤销后将扣回 20 积分'],
  ])('revoking %i asks %s', (change, start) => {
    expect(revokeQuestion({ change })).toBe(`${start}，该记录会从积分记录中移除且不可恢复，确认撤销？`);
  });

  it.each([
    [150, 40, 3],
    [30, 40, 0],
    [5, 0, 999],
  ])('%i points buy at most %i-point goods %i times', (points, price, max) => {
    expect(exchangeMax(points, price)).toBe(max);
  });

  it.each([
    ['1234567.5', '¥1,234,567.50'],
    [0, '¥0.00'],
    [undefined, '¥0.00'],
    ['999', '¥999.00'],
  ])('%s reads %s', (v, text) => {
    expect(yuanText(v)).toBe(text);
  });
});

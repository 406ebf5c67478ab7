import { describe, expect, test } from 'vitest';
import dayjs from 'dayjs';
import {
  capLine,
  codeFileName,
  couponFormFromRow,
  couponFormProblem,
  couponSaveRequest,
  createCodeCache,
  defaultPeriod,
  emptyCouponForm,
  memberOptionLabel,
  trendBars,
} from './coupon-rules';
import type { CouponForm, CouponTemplate } from './types';

const form = (patch: Partial<CouponForm>): CouponForm => ({ ...emptyCouponForm(), name: '新客立减', ...patch });

describe('coupon form checks', () => {
  test.each([
    ['blank name', { name: '  ' }, '请填写优惠券名称'],
    ['deduction without amount', { value: undefined }, '请填写抵扣金额'],
    ['discount of 0', { type: 1, value: 0 }, '请填写折扣'],
    ['discount of 10', { type: 1, value: 10 }, '折扣需小于 10 折'],
    ['discount of 9.9', { type: 1, value: 9.9 }, null],
    ['listed items without any', { scope_type: 2, product_ids: [] }, '请选择适用的项目'],
    ['fixed period without end', { valid_type: 2, period: [] }, '请选择失效时间'],
    ['end not after start', { valid_type: 2, period: ['2026-01-02 10:00', '2026-01-02 10:00'] }, '失效时间需晚于生效时间'],
    ['a sound fixed period', { valid_type: 2, period: ['2026-01-02 10:00', '2026-01-03 10:00'] }, null],
  ] as [string, Partial<CouponForm>, string | null][])('%s', (_name, patch, problem) => {
    expect(couponFormProblem(form(patch))).toBe(problem);
  });

  test('the name is checked before the value', () => {
    expect(couponFormProblem(form({ name: '', value: undefined }))).toBe('请填写优惠券名称');
  });
});

describe('save request', () => {
  test('a deduction coupon sends no cap whatever was typed as a discount', () => {
    const request = couponSaveRequest(form({ type: 2, value: 20, max_discount: 50 }));
    expect(request.max_discount).toBe(0);
    expect(couponSaveRequest(form({ type: 1, value: 7.8, max_discount: 50 })).max_discount).toBe(50);
  });

  test('days from receipt send no period even when one was picked', () => {
    const request = couponSaveRequest(form({ valid_type: 1, period: ['2026-01-01 00:00', '2026-02-01 00:00'] }));
    expect([request.start_at, request.end_at]).toEqual([null, null]);
    const fixed = couponSaveRequest(form({ valid_type: 2, period: ['2026-01-01 00:00', '2026-02-01 00:00'] }));
    expect([fixed.start_at, fixed.end_at]).toEqual(['2026-01-01 00:00', '2026-02-01 00:00']);
  });

  test('items only for listed items; empty numbers take their fallbacks', () => {
    const all = couponSaveRequest(form({ scope_type: 1, product_ids: [3], valid_days: undefined, per_limit: undefined, total_count: undefined, min_amount: undefined }));
    expect(all).toMatchObject({ product_ids: [], valid_days: 7, per_limit: 1, total_count: 0, min_amount: 0 });
    expect(couponSaveRequest(form({ scope_type: 2, product_ids: [3, 4] })).product_ids).toEqual([3, 4]);
  });
});

test('a row becomes the form with texts turned into numbers and fallbacks', () => {
  const row = {
    id: '5', name: '满百减', type: '', value: '20.5', min_amount: '100', max_discount: null, scope_type: '2',
    product_ids: ['8'], valid_type: null, valid_days: '', start_at: null, end_at: '2026-03-01 10:00',
    per_limit: '', total_count: '30', status: '2', remark: null,
  } as unknown as CouponTemplate;
  expect(couponFormFromRow(row)).toEqual({
    id: 5, name: '满百减', type: 2, value: 20.5, min_amount: 100, max_discount: 0, scope_type: 2, product_ids: [8],
    valid_type: 1, valid_days: 7, period: ['', '2026-03-01 10:00'], per_limit: 1, total_count: 30, status: 0, remark: '',
  });
});

test('a picked fixed period runs from now to the end of the day 30 days on', () => {
  const now = dayjs('2026-05-10 14:23');
  expect(defaultPeriod(now)).toEqual(['2026-05-10 14:23', '2026-06-09 23:59']);
});

test('bars are per cent of the largest figure and never below 3', () => {
  expect(trendBars([{ date: 'a', issued: 0, used: 0 }])).toEqual([{ date: 'a', issued: 3, used: 3 }]);
  expect(trendBars([{ date: 'a', issued: 8, used: '2' }, { date: 'b', issued: 'x', used: 5 }])).toEqual([
    { date: 'a', issued: 100, used: 25 },
    { date: 'b', issued: 3, used: 63 },
  ]);
});

test('texts composed on the page', () => {
  const row = { type: 1, max_discount: '30' } as unknown as CouponTemplate;
  expect(capLine(row, '¥')).toBe(' 最高优惠 ¥30.00');
  expect(capLine({ ...row, type: 2 }, '¥')).toBeNull();
  expect(capLine({ ...row, max_discount: 0 }, '¥')).toBeNull();
  expect(codeFileName('')).toBe('优惠券-券-小程序码.png');
  expect(memberOptionLabel({ name: '', mobile: '13800000000' })).toBe('未命名会员（13800000000）');
  expect(memberOptionLabel({ name: '张三', mobile: '' })).toBe('张三');
});

test('the code picture is kept for the last template only', () => {
  const cache = createCodeCache();
  cache.keep(1, 'one');
  expect(cache.get(1)).toBe('one');
  cache.keep(2, 'two');
  expect([cache.get(1), cache.get(2)]).toEqual([null, 'two']);
  cache.forget();
  expect(cache.get(2)).toBeNull();
});

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import { mountScreen } from './testing/mount-screen';
import { currencySymbol, formatMoney } from '@/shared/money';
import { amountCommission, amountStep, commitProblem, countText, emptyLine, rowsAfterPoints, rowsBeforePoints } from './quick-amount';
import { emptyDealResult } from './types';
import type { Checkout } from './checkout';
import QuickAmount from './pages/QuickAmount.vue';

describe('quick amount rules', () => {
  it.each([
    ['12.5', { kind: 'price', price: '12.50' }],
    [0.005, { kind: 'price', price: '0.01' }],
    ['', { kind: 'empty' }],
    [undefined, { kind: 'empty' }],
    [0, { kind: 'refuse' }],
    [-3, { kind: 'refuse' }],
  ])('typing %j is %j', (typed, step) => {
    expect(amountStep(typed)).toEqual(step);
  });

  it('counts one item only while the amount is above 0', () => {
    expect(countText(emptyLine())).toBe('已选 0 个项目');
    expect(countText({ ...emptyLine(), price: '3.00' })).toBe('已选 1 个项目');
  });

  it('the confirmation lists grade discount and balance before the points and the coupon after them', () => {
    const result = { ...emptyDealResult(), grade_discount_price: '2.00', balance_deduct: '5' };
    expect(rowsBeforePoints(result, '¥').map((r) => `${r.label}${r.text}`)).toEqual(['等级折扣：¥ 2.00', '余额抵扣：¥ 5']);
    expect(rowsBeforePoints(emptyDealResult(), '¥')).toEqual([]);
    expect(rowsAfterPoints('1.5', '€')).toEqual([{ label: '优惠券：', text: '-€ 1.50', red: true }]);
    expect(rowsAfterPoints(0, '€')).toEqual([]);
  });

  it('the staff dialog asks the amount call only with staff ticked and an amount', () => {
    const staff = [{ id: 4, is_appoint: 1 as const }];
    expect(amountCommission({ ...emptyLine(), price: '12.50' }, staff)).toEqual({ type: 'fast-stored', amount: 12.5, staffs: staff });
    expect(amountCommission({ ...emptyLine(), price: '12.50' }, [])).toBeNull();
    expect(amountCommission(emptyLine(), staff)).toBeNull();
  });

  it.each([
    ['no amount', '0.00', 0, 1, '请输入正确的收款金额'],
    ['due without a payment type', '8.00', 8, null, '请选择收款方式'],
    ['paid in full by balance without a payment type', '8.00', 0, null, null],
    ['due with a payment type', '8.00', 8, 1, null],
  ])('commit check: %s', (_n, price, due, payment, problem) => {
    const result = { ...emptyDealResult(), pay_amount: due };
    expect(commitProblem({ ...emptyLine(), price }, result, payment)).toBe(problem);
  });
});

describe('QuickAmount screen', () => {
  const mounted = mountPerTest();
  let deals: FakeRequest[] = [];
  beforeEach(() => {
    deals = [];
    fakeService({
      'GET /api/common/config': () => ok({ payment_types: [{ id: 1, name: '现金' }] }),
      'POST /api/store/deal/fastConsume': (req) => {
        deals.push(req);
        const body = req.body as { price: string; submit: boolean };
        return ok({ pay_amount: body.price, total_original_price: body.price, total_price: body.price, order_id: body.submit ? 5 : undefined });
      },
    });
  });

  const mountQuickAmount = async () => mounted.keep(await mountScreen(QuickAmount));
  const field = () => document.querySelector<HTMLInputElement>('.quick-amount-field input')!;
  const type = (text: string) => {
    field().value = text;
    field().dispatchEvent(new Event('input'));
  };
  const due = () => document.querySelector('.trade-due-amount')?.textContent ?? '';

  it('12.5 previews as the text 12.50 300 ms after the last keystroke; emptying zeroes the footer without a request', async () => {
    await mountQuickAmount();
    expect(document.activeElement).toBe(field());
    vi.useFakeTimers();
    type('12');
    await vi.advanceTimersByTimeAsync(200);
    type('12.5');
    await vi.advanceTimersByTimeAsync(299);
    expect(deals).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(deals.at(-1)?.body).toMatchObject({ name: '快捷收款', price: '12.50', original_price: '12.50', submit: false, coupon_id: 0, use_integral: 0 });
    expect(due()).toContain('12.50');
    type('');
    await vi.advanceTimersByTimeAsync(400);
    expect(deals).toHaveLength(1);
    expect(due()).toContain('0.00');
    expect(document.querySelector<HTMLButtonElement>('.trade-submit')?.disabled).toBe(true);
  });

  it('0 left in the field empties it and sends nothing', async () => {
    await mountQuickAmount();
    type('0');
    field().blur();
    await flushPromises();

    expect(field().value).toBe('');
    expect(deals).toHaveLength(0);
  });

  it('Enter books at once with the default payment type and empties the screen; an empty field only warns', async () => {
    await mountQuickAmount();
    field().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flushPromises();
    expect(document.body.textContent).toContain('请输入正确的收款金额');
    expect(deals).toHaveLength(0);
    type('30');
    field().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flushPromises();
    const commits = deals.filter((d) => (d.body as { submit: boolean }).submit);
    expect(commits).toHaveLength(1);
    expect(commits[0].body).toMatchObject({ price: '30.00', payment: { id: 1, name: '现金' } });
    expect((commits[0].body as { booking_key: string }).booking_key).toMatch(/^[0-9a-f]{32}$/);
    const state = (mounted.current()!.vm as unknown as { $: { setupState: { checkout: Checkout } } }).$.setupState;
    expect(state.checkout.visible.value).toBe(false);
    expect(field().value).toBe('');
  });

  it('a chosen symbol is kept and shown by money everywhere', async () => {
    await mountQuickAmount();
    (document.querySelector('.quick-amount-symbol') as HTMLElement).click();
    await flushPromises();
    const euro = [...document.querySelectorAll('.arco-dropdown-option')].find((o) => o.textContent?.trim() === '€') as HTMLElement;
    euro.click();
    await flushPromises();
    expect(localStorage.getItem('quick-amount-currency')).toBe('€');
    expect(currencySymbol()).toBe('€');
    expect(formatMoney(3)).toBe('€3.00');
    expect(document.querySelector('.quick-amount-symbol')?.textContent).toBe('€');
  });
});

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { dealNormal } from './api';
import { useSettlement, DEBOUNCE_MS, type Settlement } from './settlement';
import type { DealRequest } from './types';

vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

// Answers of the deal path are released by the test, in any order.
function deferredDeals() {
  const waiting: { req: FakeRequest; release: (data: unknown) => void }[] = [];
  const service = fakeService({
    'POST /api/store/deal/normal': (req) =>
      new Promise((resolve) => waiting.push({ req, release: (data) => resolve(ok(data)) })),
  });
  return { service, waiting };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

let s: Settlement;
function makeSession(): Settlement {
  const session: Settlement = useSettlement({
    send: (body: DealRequest) => dealNormal(body),
    screenFields: (): Record<string, unknown> => ({
      change_give: session.changeGive.value ?? 0,
      coupon_id: session.couponId.value,
    }),
    withCoupons: true,
  });
  return session;
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('sequencing of deal answers', () => {
  test('only the answer of the newest preview is applied, whatever the arrival order', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    const first = s.preview();
    const second = s.preview();
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    waiting[1].release({ pay_amount: '20.00' });
    await second;
    waiting[0].release({ pay_amount: '10.00' });
    await first;
    expect(s.result.value.pay_amount).toBe('20.00');
  });

  test('a commit overtaken by a newer preview is still the outcome, and the preview after it is dropped', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    const commit = s.commit();
    const preview = s.preview();
    await vi.waitFor(() => expect(waiting).toHaveLength(2));
    expect((waiting[0].req.body as DealRequest).submit).toBe(true);
    waiting[0].release({ pay_amount: '0.00', order_id: 7 });
    expect((await commit)?.order_id).toBe(7);
    waiting[1].release({ pay_amount: '5.00' });
    await preview;
    expect(s.result.value.pay_amount).toBe('0.00');
  });

  test('a preview answer arriving after the screen was reset is dropped', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    const preview = s.preview();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    s.reset();
    waiting[0].release({ pay_amount: '5.00', member: { id: 3, name: '李四', balance: '1.00' } });
    await preview;
    expect(s.result.value.pay_amount).toBe(0);
    expect(s.member.value.id).toBeUndefined();
  });

  test('a current commit answer is applied and returned', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    const commit = s.commit();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    waiting[0].release({ pay_amount: '3.00', order_id: 9 });
    expect((await commit)?.order_id).toBe(9);
  });

  test('an answer naming a member turns the walk-in customer into that member', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    s.member.value = { name: '张三', mobile: '13800000000', balance: 0 };
    const p = s.preview();
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    waiting[0].release({ member: { id: 5, name: '', mobile: '13800000000', avatar: 'a.png', balance: '12.50' } });
    await p;
    expect(s.member.value).toEqual({ id: 5, name: '张三', mobile: '13800000000', avatar: 'a.png', balance: '12.50' });
  });

  test('a chosen coupon missing from the next answer keeps its name while id and discount follow', async () => {
    const { waiting } = deferredDeals();
    s = makeSession();
    s.chooseCoupon({ id: 4, name: '满100减10', value_text: '', threshold_text: '', scope_text: '', validity_text: '', discount: 10 });
    await vi.waitFor(() => expect(waiting).toHaveLength(1));
    expect((waiting[0].req.body as DealRequest).coupon_id).toBe(4);
    waiting[0].release({ coupons: [{ id: 6, name: '其他券' }], coupon_id: 4, coupon_discount: '8.00' });
    await flush();
    await vi.waitFor(() => expect(s.couponDiscount.value).toBe('8.00'));
    expect(s.couponName.value).toBe('满100减10');
    expect(s.coupons.value).toHaveLength(1);
  });
});

describe('order discount debounce and clamp', () => {
  beforeEach(() => vi.useFakeTimers());

  async function pricedSession(totalPrice: number) {
    const service = fakeService({
      'POST /api/store/deal/normal': (req) => ok({ total_price: totalPrice, pay_amount: totalPrice - ((req.body as { change_give: number }).change_give ?? 0) }),
    });
    s = makeSession();
    s.apply({ ...s.result.value, total_price: totalPrice });
    return service;
  }
  const sentDiscounts = (service: ReturnType<typeof fakeService>) =>
    service.calls.map((c) => (c.body as { change_give: number }).change_give);

  test('keystrokes restart the 300 ms timer; one preview carries the last typed value', async () => {
    const service = await pricedSession(100);
    s.typeDiscount(1);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS - 1);
    s.typeDiscount(12);
    expect(s.busy.value).toBe(true);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS - 1);
    expect(service.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sentDiscounts(service)).toEqual([12]);
    await vi.runAllTimersAsync();
    expect(s.busy.value).toBe(false);
    expect(s.changeGive.value).toBe(12);
  });

  test('a value above total_price is sent as typed, then clamped and sent again on leaving', async () => {
    const service = await pricedSession(80);
    s.typeDiscount(500);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS);
    expect(sentDiscounts(service)).toEqual([500]);
    s.commitDiscount(500);
    expect(s.changeGive.value).toBe(80);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS);
    expect(sentDiscounts(service)).toEqual([500, 80]);
  });

  test('leaving with an in-range pending value lets the running timer send it once', async () => {
    const service = await pricedSession(80);
    s.typeDiscount(30);
    s.commitDiscount(30);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS);
    expect(sentDiscounts(service)).toEqual([30]);
  });

  test('leaving with an out-of-range pending value restarts the timer with the clamped one', async () => {
    const service = await pricedSession(80);
    s.typeDiscount(-5);
    await vi.advanceTimersByTimeAsync(100);
    s.commitDiscount(-5);
    await vi.advanceTimersByTimeAsync(DEBOUNCE_MS);
    expect(sentDiscounts(service)).toEqual([0]);
    expect(s.changeGive.value).toBe(0);
  });
});

describe('the checkout: booking key and parking', () => {
  const sentKeys = (service: ReturnType<typeof fakeService>) =>
    service.calls.map((c) => (c.body as DealRequest).booking_key);

  test('one key per checkout: kept by a failed commit and by parking, a new one after the sale is booked', async () => {
    let fail = true;
    const service = fakeService({
      'POST /api/store/deal/normal': () => (fail ? { envelope: { code: 500, msg: '网络繁忙', data: null } } : ok({ order_id: 3 })),
    });
    s = makeSession();
    expect(await s.commit()).toBeNull();
    const parked = s.snapshot();
    s.reset();
    s.restore(parked);
    fail = false;
    expect((await s.commit())?.order_id).toBe(3);
    s.reset();
    await s.commit();
    const [first, retry, next] = sentKeys(service);
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(retry).toBe(first);
    expect(next).toMatch(/^[0-9a-f]{32}$/);
    expect(next).not.toBe(first);
  });

  test('previews carry no key', async () => {
    const service = fakeService({ 'POST /api/store/deal/normal': () => ok({}) });
    s = makeSession();
    await s.preview();
    expect(sentKeys(service)).toEqual([undefined]);
  });

  test('a parked sale comes back as it was, and the copy does not share state with the screen', () => {
    s = makeSession();
    s.member.value = { id: 5, name: '李四', mobile: '139', balance: '8.00' };
    s.payment.value = { id: 2, name: '微信' };
    s.couponId.value = 11;
    s.couponName.value = '满100减10';
    s.couponDiscount.value = '10.00';
    s.useIntegral.value = true;
    s.changeGive.value = 2.5;
    s.remark.value = '加急';
    s.images.value = ['/a.png'];
    const parked = s.snapshot();
    s.images.value.push('/b.png');
    s.reset();
    expect(s.remark.value).toBe('');
    s.restore(parked);
    expect(s.snapshot()).toEqual(parked);
    expect(s.images.value).toEqual(['/a.png']);
  });
});

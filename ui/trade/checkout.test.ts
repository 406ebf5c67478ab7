import { afterEach, beforeEach, describe, expect, test, vi, type MockInstance } from 'vitest';
import { Message } from '@arco-design/web-vue';
import { fail, fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { dealNormal } from './api';
import { afterTradeCommitted } from './after-trade';
import { useCheckout, type CheckoutOptions } from './checkout';
import { useSettlement } from './settlement';

vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));
vi.mock('./after-trade', () => ({ afterTradeCommitted: vi.fn(async () => undefined) }));

const flush = () => new Promise((r) => setTimeout(r, 0));

let deals: FakeRequest[];
let refuse: boolean;
let warn: MockInstance<typeof Message.warning>;
let success: MockInstance<typeof Message.success>;

beforeEach(() => {
  deals = [];
  refuse = false;
  fakeService({
    'POST /api/store/deal/normal': (req) => {
      deals.push(req);
      const submit = (req.body as { submit: boolean }).submit;
      if (submit && refuse) return fail(500, '网络繁忙');
      return ok({ pay_amount: '12.00', order_id: submit ? 41 : undefined });
    },
  });
  warn = vi.spyOn(Message, 'warning').mockImplementation((() => undefined) as never);
  success = vi.spyOn(Message, 'success').mockImplementation((() => undefined) as never);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.mocked(afterTradeCommitted).mockClear();
});

function makeCheckout(extra: Partial<CheckoutOptions> = {}) {
  const s = useSettlement({ send: dealNormal, screenFields: () => ({ products: [] }) });
  const clear = vi.fn();
  const checkout = useCheckout({ settlement: s, bookedText: '订单提交成功', clear, ...extra });
  return { s, checkout, clear };
}

const commits = () => deals.filter((d) => (d.body as { submit: boolean }).submit);
const keyOf = (d: FakeRequest) => (d.body as { booking_key: string }).booking_key;

describe('opening the confirmation', () => {
  test.each([
    ['nothing to settle', { hasSale: false, customer: true }, { open: false, warned: false, picked: false, previews: 0, decision: 'no-print' }],
    ['no customer yet', { hasSale: true, customer: false }, { open: false, warned: true, picked: true, previews: 0, decision: 'print' }],
    ['ready', { hasSale: true, customer: true }, { open: true, warned: false, picked: false, previews: 1, decision: 'print' }],
  ])('%s', async (_name, given, expected) => {
    const pick = vi.fn();
    const { s, checkout } = makeCheckout({
      hasSale: () => given.hasSale,
      customer: { present: () => given.customer, pick },
    });
    checkout.submit('print');
    await flush();
    expect({
      open: checkout.visible.value,
      warned: warn.mock.calls.some((c) => c[0] === '请选择会员'),
      picked: pick.mock.calls.length > 0,
      previews: deals.length,
      decision: s.printDecision.value,
    }).toEqual(expected);
  });
});

describe('booking', () => {
  test('a booked sale empties the screen, toasts and prints by the decision it was settled with', async () => {
    const { s, checkout, clear } = makeCheckout();
    checkout.submit('print');
    await flush();
    await checkout.confirm();
    expect(commits()).toHaveLength(1);
    expect(checkout.visible.value).toBe(false);
    expect(clear).toHaveBeenCalledTimes(1);
    expect(s.bookingKey.value).toBe('');
    expect(s.printDecision.value).toBe('no-print');
    expect(success).toHaveBeenCalledWith({ content: '订单提交成功', closable: true });
    expect(afterTradeCommitted).toHaveBeenCalledWith(expect.objectContaining({ order_id: 41 }), 'print');
  });

  test.each([
    [false, true],
    [true, false],
  ])('closing on send %s: a failed commit leaves the dialog open %s and the retry carries the same key', async (closeOnSend, openAfterFailure) => {
    const { checkout, clear } = makeCheckout({ closeOnSend });
    checkout.submit('no-print');
    await flush();
    refuse = true;
    await checkout.confirm();
    expect(checkout.visible.value).toBe(openAfterFailure);
    expect(clear).not.toHaveBeenCalled();
    expect(success).not.toHaveBeenCalled();
    refuse = false;
    await checkout.confirm();
    const [first, second] = commits();
    expect(keyOf(second)).toBe(keyOf(first));
    expect(clear).toHaveBeenCalledTimes(1);
  });

  test('a problem found before booking warns and sends nothing; a shortcut books with its own decision', async () => {
    let problem: string | null = '请选择收款方式';
    const { checkout } = makeCheckout({ commitProblem: () => problem });
    await checkout.confirm('print');
    expect(warn).toHaveBeenCalledWith('请选择收款方式');
    expect(deals).toHaveLength(0);
    problem = null;
    await checkout.confirm('print');
    expect(commits()).toHaveLength(1);
    expect(afterTradeCommitted).toHaveBeenCalledWith(expect.anything(), 'print');
  });
});

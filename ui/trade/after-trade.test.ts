import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { fakeService, ok } from '@/core/testing/fake-service';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';
import { emptyOrderRecord } from '@/shared/order-record';
import { localPrinterName, mergePrintConfig, wantPrint } from '@/print';
import { emptyDealResult, type DealResult } from './types';
import { afterTradeCommitted } from './after-trade';
import TradeFooter from './components/TradeFooter.vue';

vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

const DETAIL = 'POST /api/store/order/detail';

beforeEach(() => {
  localStorage.clear();
  mergePrintConfig({ qrcode: false });
  localPrinterName.value = '';
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('print after a commit', () => {
  const booked = (over: Partial<DealResult>): DealResult => ({ ...emptyDealResult(), ...over });
  const receiptFrame = () => document.querySelector('iframe')?.getAttribute('srcdoc') ?? '';

  beforeEach(() => {
    // Outside the shell the browser receipt is printed; its frame cannot
    // open a dialog in happy-dom.
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  test.each(['no-print', 'stop'] as const)('decision %s: nothing printed, nothing requested', async (decision) => {
    const service = fakeService({ [DETAIL]: () => ok({ ...emptyOrderRecord(), id: 4 }) });
    await afterTradeCommitted(booked({ order_id: 4 }), decision);
    await flushPromises();
    expect(service.calls).toEqual([]);
    expect(receiptFrame()).toBe('');
  });

  test('the order record of the commit answer is printed without a second request', async () => {
    const service = fakeService({});
    await afterTradeCommitted(booked({ order_id: 4, order: { ...emptyOrderRecord(), id: 4, order_number: 'N4' } }), 'print');
    await flushPromises();
    expect(service.calls).toEqual([]);
    expect(receiptFrame()).toContain('订单号：N4');
  });

  test('an answer with only the order id fetches the order for its receipt', async () => {
    const service = fakeService({ [DETAIL]: () => ok({ ...emptyOrderRecord(), id: 4, order_number: 'N5' }) });
    await afterTradeCommitted(booked({ order_id: 4 }), 'print');
    await flushPromises();
    expect(service.calls.map((c) => [c.path, c.body])).toEqual([['/api/store/order/detail', { id: 4 }]]);
    expect(receiptFrame()).toContain('订单号：N5');
  });

  test('an answer without an order id prints nothing and says why in the console', async () => {
    const service = fakeService({});
    await afterTradeCommitted(booked({}), 'print');
    expect(service.calls).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[print-after-trade] 后端未返回 order_id，打印跳过');
  });
});

describe('footer print wish', () => {
  function mountFooter() {
    const pinia = createPinia();
    setActivePinia(pinia);
    useUserStore().setInfo({ name: 'u', permissions: ['*'] });
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] });
    return mount(TradeFooter, { attachTo: document.body, global: { plugins: [pinia, router], directives: { perm } } });
  }

  test('the checkbox "打印小票" is the stored wish', async () => {
    wantPrint.value = false;
    const footer = mountFooter();
    const box = footer.find('.trade-print');
    expect(box.text()).toBe('打印小票');
    await box.find('input').setValue(true);
    expect(wantPrint.value).toBe(true);
    expect(localStorage.getItem('trade-print-receipt')).toBe('true');
    await box.find('input').setValue(false);
    expect(localStorage.getItem('trade-print-receipt')).toBe('false');
    footer.unmount();
  });

  test('in a browser "开单并收款" goes on without a printer check dialog', async () => {
    wantPrint.value = true;
    const footer = mountFooter();
    await footer.find('.trade-submit').trigger('click');
    await flushPromises();
    expect(footer.emitted('submit')).toEqual([['print']]);
    footer.unmount();
  });
});

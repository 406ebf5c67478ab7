import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { fakeService, ok } from '@/core/testing/fake-service';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';
import { emptyOrderRecord } from '@/order/types';
import { localPrinterName, mergePrintConfig, wantPrint } from '@/print/print-config';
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
  test('with the wish off no order detail is requested', async () => {
    wantPrint.value = false;
    const service = fakeService({ [DETAIL]: () => ok({ ...emptyOrderRecord(), id: 4 }) });
    await afterTradeCommitted(4);
    expect(service.calls).toEqual([]);
  });

  test('with the wish on the order is fetched for its receipt', async () => {
    wantPrint.value = true;
    // Outside the shell the browser receipt is printed; its frame cannot
    // open a dialog in happy-dom.
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const service = fakeService({ [DETAIL]: () => ok({ ...emptyOrderRecord(), id: 4, order_number: 'N4' }) });
    await afterTradeCommitted(4);
    expect(service.calls.map((c) => [c.path, c.body])).toEqual([['/api/store/order/detail', { id: 4 }]]);
    await flushPromises();
    expect(document.querySelector('iframe')?.getAttribute('srcdoc')).toContain('订单号：N4');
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
    expect(footer.emitted('submit')).toHaveLength(1);
    footer.unmount();
  });
});

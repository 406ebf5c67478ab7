import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { fakeService, ok, fail, type FakeRequest } from '@/core/testing/fake-service';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';
import ProductPicker from './components/ProductPicker.vue';
import VoucherScreen from './components/VoucherScreen.vue';
import VoucherForm from './components/VoucherForm.vue';
import StockQuery from './pages/StockQuery.vue';

const goods = [
  { id: 11, type: 1, name: '洗发水', images: [], price: '25.00', cost_price: '12.50', stock: 3, stock_warn: 5 },
  { id: 12, type: 1, name: '护发素', images: [], price: '30.00', cost_price: null, stock: 0, stock_warn: 0 },
];

let wrapper: VueWrapper | null = null;
beforeEach(() => localStorage.clear());
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

async function mountWith(component: unknown, props: Record<string, unknown> = {}) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: '店长小王', permissions: ['*'] });
  wrapper = mount(component as never, { props: props as never, attachTo: document.body, global: { plugins: [pinia], directives: { perm } } });
  await flushPromises();
  return wrapper;
}

const button = (text: string, scope: ParentNode = document) =>
  [...scope.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLElement;
const modalTitled = (title: string) =>
  [...document.querySelectorAll('.arco-modal')].find((m) => m.querySelector('.arco-modal-title')?.textContent?.includes(title))!;
const bodies = (calls: FakeRequest[], path: string) => calls.filter((c) => c.path === path).map((c) => c.body);

describe('stock query', () => {
  it('shows low stock in red, the cost figures, and the page the service answers', async () => {
    const svc = fakeService({
      'POST /api/store/product/list': () => ok({ list: goods, total: 12, page: 2, perPage: 10 }),
    });
    await mountWith(StockQuery);
    expect(bodies(svc.calls, '/api/store/product/list')[0]).toEqual({ page: 1, pageSize: 10, words: '', type: 1 });
    const rows = [...document.querySelectorAll('.stock-query-page tbody .arco-table-tr')];
    expect(rows[0].textContent).toContain('12.50');
    expect(rows[0].textContent).toContain('37.50');
    expect(rows[0].querySelector('.stock-low')?.textContent).toBe('3');
    expect(rows[1].textContent).toContain('0.00');
    expect(document.querySelector('.arco-pagination-item-active')?.textContent).toBe('2');
  });

  it('a failed list says so', async () => {
    const error = vi.spyOn(Message, 'error');
    fakeService({ 'POST /api/store/product/list': () => fail(500, '服务器错误') });
    await mountWith(StockQuery);
    expect(error).toHaveBeenCalledWith('获取库存列表失败');
  });
});

describe('a new outbound voucher', () => {
  it('takes stock from the list loaded with the picker, checks it, sends the lines and starts over', async () => {
    const success = vi.spyOn(Message, 'success');
    const warning = vi.spyOn(Message, 'warning');
    const svc = fakeService({
      'POST /api/store/stock/list': () => ok({ list: [], total: 0, page: 1, perPage: 10 }),
      'POST /api/store/product/list': () => ok({ list: goods, total: 2 }),
      'POST /api/store/product/category/list': () => ok([]),
      'POST /api/store/stock/outbound': () => ok(null),
    });
    const w = await mountWith(VoucherScreen, { direction: 'out' });
    button('新增出库').click();
    await flushPromises();
    const form = modalTitled('新建出库');
    (form.querySelectorAll('.arco-radio')[1] as HTMLElement).click();
    button('添加产品', form).click();
    await flushPromises();
    expect(bodies(svc.calls, '/api/store/product/list').at(-1)).toMatchObject({ page: 1, pageSize: 1000, type: 1 });
    w.findComponent(ProductPicker).vm.$emit('confirm', [
      { product_id: 11, name: '洗发水', number: 1 },
      { product_id: 12, name: '护发素', number: 1 },
    ]);
    await flushPromises();
    // The box holds a quantity within the picked stock; the check before
    // sending holds whatever got past it.
    const lines = (w.findComponent(VoucherForm).vm as unknown as { $: { setupState: { lines: { quantity: number }[] } } }).$
      .setupState.lines;
    expect(form.querySelector('.voucher-line-table tbody')?.textContent).toContain('洗发水3');
    lines[0].quantity = 4;
    await flushPromises();
    button('确认出库', form).click();
    await flushPromises();
    expect(warning).toHaveBeenCalledWith('洗发水 库存不足，当前库存: 3');
    expect(bodies(svc.calls, '/api/store/stock/outbound')).toHaveLength(0);

    lines[0].quantity = 3;
    await flushPromises();
    button('确认出库', form).click();
    await flushPromises();
    const sent = bodies(svc.calls, '/api/store/stock/outbound')[0] as Record<string, unknown>;
    expect(sent).toMatchObject({
      sub_type: 'other_out',
      operator: '店长小王',
      remark: '',
      products: [
        { product_id: 11, quantity: 3, price: 12.5 },
        { product_id: 12, quantity: 1, price: 0 },
      ],
    });
    expect(sent.date).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:00$/);
    expect(sent.booking_key).toMatch(/^[0-9a-f]{32}$/);
    expect(success).toHaveBeenCalledWith('出库成功');
    expect(bodies(svc.calls, '/api/store/stock/list')).toHaveLength(2);

    button('新增出库').click();
    await flushPromises();
    const again = modalTitled('新建出库');
    expect(again.querySelector('.arco-radio-checked')?.textContent).toContain('报损出库');
    expect(again.querySelectorAll('.voucher-line-table tbody input')).toHaveLength(0);
  });
});

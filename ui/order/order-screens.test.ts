import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Message } from '@arco-design/web-vue';
import { fakeService, fail, ok } from '@/core/testing/fake-service';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';
import { PRINT_CONFIG_KEY } from '@/print';
import OrderDetail from './components/OrderDetail.vue';
import OrderPage from './pages/Order.vue';
import { emptyOrderRecord, type OrderRecord } from './types';

const printOrder = vi.hoisted(() => vi.fn(async () => {}));
vi.mock('@/print/print-order', () => ({ printOrder }));

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  localStorage.clear();
  shownToasts.length = 0;
  printOrder.mockReset();
  printOrder.mockResolvedValue(undefined);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.unstubAllGlobals();
});

function mountWith(component: unknown, permissions: string[]) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions });
  wrapper = mount(component as never, { attachTo: document.body, global: { plugins: [pinia], directives: { perm } } });
  return wrapper;
}

const shown = (el: Element) => el.closest('[style*="display: none"]') === null;
const buttons = (root: ParentNode = document) =>
  [...root.querySelectorAll('button')].filter(shown).map((b) => b.textContent?.trim());
const button = (text: string, root: ParentNode = document) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLElement;
// Every toast the screens and the client show, by its text.
const shownToasts = vi.hoisted(() => [] as string[]);
const toasts = () => shownToasts;
// The client's toasts go through the services that load on first use.
vi.mock('@/core/feedback', () => ({
  showMessage: (_kind: string, config: string | { content: string }) =>
    shownToasts.push(typeof config === 'string' ? config : config.content),
  showNotification: () => {},
  showAlert: () => {},
}));
for (const kind of ['success', 'error', 'warning', 'info'] as const) {
  vi.spyOn(Message, kind).mockImplementation(((config: string | { content: string }) => {
    shownToasts.push(typeof config === 'string' ? config : config.content);
  }) as never);
}

const line = (id: number, staffs: OrderRecord['products'][number]['staffs'] = []) => ({
  id,
  type: 2,
  type_name: '服务',
  product_id: 10 + id,
  product_name: `项目${id}`,
  price: '50.00',
  number: 1,
  total_price: '50.00',
  staffs,
});

const ORDER: OrderRecord = {
  ...emptyOrderRecord(),
  id: 42,
  order_number: '20261217000042',
  type: 1,
  type_name: '普通消费',
  status_name: '已完成',
  created_at: '2026-12-17 09:00:00',
  operator: { name: '店长' },
  member: { avatar: '', name: '张三', mobile: '13800001111' },
  products: [
    line(1, [{ staff_id: 3, staff_name: '小王', performance: '10.10', commission: '1.00' }]),
    line(2, [{ staff_id: 3, staff_name: '小王', performance: '5.20', commission: '0.50' }]),
  ],
  total_original_price: '100.00',
  pay_amount: '100.00',
  payment: { name: '现金' },
};

async function openDetail(order: Partial<OrderRecord>, permissions = ['*'], routes = {}) {
  const svc = fakeService({ 'POST /api/store/order/detail': () => ok({ ...ORDER, ...order }), ...routes });
  const w = mountWith(OrderDetail, permissions);
  (w.vm as unknown as { show(id: number): Promise<void> }).show(42);
  await flushPromises();
  const modal = document.querySelector('.arco-modal') as HTMLElement;
  return { svc, w, modal, text: modal?.textContent ?? '' };
}

describe('order detail', () => {
  it.each<[string, Partial<OrderRecord>, string[], string[], string[]]>([
    [
      'an open order, all keys',
      {},
      ['*'],
      ['顾客信息', '13800001111', '基本信息', '开单员工：店长', '备注：-', '消费信息', '业绩提成', '小王', '15.30', '1.50', '实收金额（现金）：¥100.00'],
      ['积分兑换', '充值信息', '订单图片：'],
    ],
    ['a refunded order', { refund: 1, refund_at: '2026-12-17 10:00:00', status_name: '已退款' }, ['*'], ['订单状态：已退款 2026-12-17 10:00:00'], []],
    ['without member:phone', {}, ['order:refund'], ['张三'], ['13800001111']],
    ['a points exchange', { type: 7 }, ['*'], ['积分兑换'], ['服务']],
    [
      'an add-uses sale without staff',
      {
        products: [{ ...line(1), type: 1, product_id: 2 }],
        recharge_products: [{ product: { name: '洗车卡', price: '30.00' }, number: 5 }],
        images: ['/uploads/a.png'],
      },
      ['*'],
      ['充值信息', '洗车卡', '30.00', '订单图片：'],
      ['业绩提成'],
    ],
  ])('%s', async (_what, order, permissions, present, absent) => {
    const { modal, text } = await openDetail(order, permissions);
    expect(modal.querySelector('.arco-modal-title')?.textContent).toContain('订单详情');
    for (const t of present) expect(text).toContain(t);
    for (const t of absent) expect(text).not.toContain(t);
    if (text.includes('业绩提成')) expect(modal.querySelectorAll('.order-staff tbody .arco-table-tr')).toHaveLength(1);
    if (order.images) {
      const img = modal.querySelector('.order-images .arco-image') as HTMLElement;
      expect(img.getAttribute('style') ?? '').toMatch(/width: 72px.*height: 72px/);
    }
  });

  it.each([
    [{}, ['*'], ['退单', '打印小票']],
    [{ refund: 1 }, ['*'], ['打印小票']],
    [{}, ['order:detail'], ['打印小票']],
  ])('order %j with %j offers %j', async (order, permissions, offered) => {
    const { modal } = await openDetail(order, permissions);
    expect(buttons(modal)).toEqual(offered);
  });

  it('refunds at once, then closes and tells the opener', async () => {
    const { svc, w } = await openDetail({}, ['*'], { 'POST /api/store/order/refund': () => ok(null) });
    button('退单').click();
    await flushPromises();
    expect(svc.calls.at(-1)).toMatchObject({ path: '/api/store/order/refund', body: { id: 42 } });
    expect(toasts()).toContain('操作成功');
    expect(w.emitted('fetchData')).toHaveLength(1);
    expect((document.querySelector('.arco-modal') as HTMLElement).style.display).toBe('none');
  });

  it('a refused refund leaves the dialog open and the opener untold', async () => {
    const { w } = await openDetail({}, ['*'], { 'POST /api/store/order/refund': () => fail(422, '订单已退款') });
    button('退单').click();
    await flushPromises();
    expect(w.emitted('fetchData')).toBeUndefined();
    expect(toasts()).toEqual(['订单已退款']);
    expect(document.querySelector('.arco-modal')?.textContent).toContain('基本信息');
  });

  it('in cloud mode the reprint sends only the id and prints nothing locally', async () => {
    localStorage.setItem(PRINT_CONFIG_KEY, JSON.stringify({ print_mode: 'cloud' }));
    const { svc } = await openDetail({}, ['*'], { 'POST /api/store/order/print': () => ok(null) });
    button('打印小票').click();
    await flushPromises();
    expect(svc.calls.at(-1)).toMatchObject({ path: '/api/store/order/print' });
    expect(svc.calls.at(-1)!.body).toEqual({ id: 42 });
    expect(printOrder).not.toHaveBeenCalled();
    expect(toasts()).toContain('提交成功');
  });

  it('in local mode the reprint hands the loaded record to the receipt printer', async () => {
    const { svc } = await openDetail({ remark: '加急' });
    button('打印小票').click();
    await flushPromises();
    expect(printOrder).toHaveBeenCalledTimes(1);
    expect(printOrder.mock.calls[0]).toEqual([expect.objectContaining({ id: 42, remark: '加急', order_number: ORDER.order_number })]);
    expect(svc.paths()).toEqual(['POST /api/store/order/detail']);
  });

  it.each([
    [new Error('无法创建 canvas 上下文'), '无法创建 canvas 上下文'],
    [new Error(''), '打印失败'],
  ])('a local print failing with %s shows %s', async (error, text) => {
    printOrder.mockRejectedValueOnce(error);
    await openDetail({});
    button('打印小票').click();
    await flushPromises();
    expect(toasts()).toContain(text);
    expect(document.querySelector('.order-detail-skeleton')).toBeNull();
  });

  it('a failed detail ends the skeleton and shows the empty record', async () => {
    const { text, modal } = await openDetail({}, ['*'], { 'POST /api/store/order/detail': () => fail(404, '订单不存在') });
    expect(modal.querySelector('.order-detail-skeleton')).toBeNull();
    expect(text).toContain('订单编号：');
    expect(text).not.toContain(ORDER.order_number);
    expect(text).toContain('总金额：¥0');
  });
});

const ROWS = [
  { id: 1, member: { name: '张三', mobile: '13800001111' }, type_name: '普通消费', products: [{ id: 1, product_name: '洗车', number: 2 }], pay_amount: '100.00', created_at: '2026-12-17 09:00:00', status_name: '已完成', refund: 0 },
  { id: 2, member: { name: '李四', mobile: '13900002222' }, type_name: '普通消费', products: [], pay_amount: '5.00', created_at: '2026-12-17 10:00:00', status_name: '已退款', refund: 1 },
];

describe('order list', () => {
  it.each([
    [['*'], '13800001111', ['详情'], ['详情', '删除']],
    [[], '****', [], ['删除']],
  ])('with %j the phone reads %s', async (permissions, phone, openActions, refundedActions) => {
    fakeService({ 'POST /api/store/order/list': () => ok({ list: ROWS, total: 2 }) });
    mountWith(OrderPage, permissions);
    await flushPromises();
    expect(document.querySelector('.arco-card-header')?.textContent).toContain('订单管理');
    const trs = [...document.querySelectorAll('tbody .arco-table-tr')];
    expect(trs[0].textContent).toContain(phone);
    expect(trs[0].textContent).toContain('洗车 x 2');
    expect(buttons(trs[0])).toEqual(openActions);
    expect(buttons(trs[1])).toEqual(refundedActions);
  });

  it('"查询" goes to page 1 with the words and type; "重置" keeps page and type', async () => {
    const svc = fakeService({ 'POST /api/store/order/list': () => ok({ list: ROWS, total: 35 }) });
    const w = mountWith(OrderPage, ['*']);
    await flushPromises();
    expect(w.find('input.arco-input').attributes('placeholder')).toBe('请输入订单编号');
    ([...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '3') as HTMLElement).click();
    await flushPromises();
    (w.findComponent({ name: 'Select' }).vm as unknown as { $emit(e: string, v: string): void }).$emit('update:modelValue', 'mobile');
    (w.findComponent({ name: 'Select' }).vm as unknown as { $emit(e: string, v: string): void }).$emit('change', 'mobile');
    await flushPromises();
    expect(w.find('input.arco-input').attributes('placeholder')).toBe('请输入顾客手机号');
    await w.find('input.arco-input').setValue('1380');
    button('重置').click();
    await flushPromises();
    await w.find('input.arco-input').setValue('1390');
    button('查询').click();
    await flushPromises();
    const base = { created_at: [], pageSize: 10 };
    expect(svc.calls.map((c) => c.body)).toEqual([
      { ...base, searchType: 'order_no', words: '', page: 1 },
      { ...base, searchType: 'order_no', words: '', page: 3 },
      { ...base, searchType: 'mobile', words: '', page: 3 },
      { ...base, searchType: 'mobile', words: '1390', page: 1 },
    ]);
  });

  it('"删除" asks first, then deletes and goes back to page 1', async () => {
    const svc = fakeService({
      'POST /api/store/order/list': () => ok({ list: ROWS, total: 35 }),
      'POST /api/store/order/destroy': () => ok(null),
    });
    mountWith(OrderPage, ['*']);
    await flushPromises();
    ([...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '2') as HTMLElement).click();
    await flushPromises();
    button('删除').click();
    await flushPromises();
    expect(document.querySelector('.arco-popconfirm')?.textContent).toContain('确认删除?');
    expect(svc.paths()).not.toContain('POST /api/store/order/destroy');
    button('确认').click();
    await flushPromises();
    expect(svc.calls.at(-2)).toMatchObject({ path: '/api/store/order/destroy', body: { id: 2 } });
    expect(svc.calls.at(-1)!.body).toMatchObject({ page: 1 });
    expect(toasts()).toContain('操作成功');
  });

  it('a refund in the detail reloads the current page', async () => {
    const svc = fakeService({
      'POST /api/store/order/list': () => ok({ list: ROWS, total: 35 }),
      'POST /api/store/order/detail': () => ok(ORDER),
      'POST /api/store/order/refund': () => ok(null),
    });
    mountWith(OrderPage, ['*']);
    await flushPromises();
    ([...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '2') as HTMLElement).click();
    await flushPromises();
    button('详情').click();
    await flushPromises();
    button('退单').click();
    await flushPromises();
    expect(svc.paths().slice(-4)).toEqual([
      'POST /api/store/order/list',
      'POST /api/store/order/detail',
      'POST /api/store/order/refund',
      'POST /api/store/order/list',
    ]);
    expect(svc.calls.at(-1)!.body).toMatchObject({ page: 2 });
  });
});

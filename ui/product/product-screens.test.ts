import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';
import ProductPage from './pages/Product.vue';
import ProductPicker from './components/ProductPicker.vue';

const products = [
  { id: 11, type: 1, name: '洗发水', images: [], price: '25.00', stock: 0, sales_count: 0, online: 0, category: { name: '洗护' } },
  { id: 12, type: 2, name: '洗车', images: [], price: '30.00', stock: 0, sales_count: 2, online: 1, category: null },
];

let wrapper: VueWrapper | null = null;
beforeEach(() => localStorage.clear());
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
});

function mountWith(component: unknown) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions: ['*'] });
  wrapper = mount(component as never, { attachTo: document.body, global: { plugins: [pinia], directives: { perm } } });
  return wrapper;
}

const button = (text: string, scope: ParentNode = document) =>
  [...scope.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLElement;
const lastModal = () => [...document.querySelectorAll('.arco-modal')].at(-1)!;
const modalTitled = (title: string) =>
  [...document.querySelectorAll('.arco-modal')].find((m) => m.querySelector('.arco-modal-title')?.textContent?.includes(title))!;
const bodies = (calls: FakeRequest[], path: string) => calls.filter((c) => c.path === path).map((c) => c.body);

function catalogService(extra: Record<string, (req: FakeRequest) => ReturnType<typeof ok>> = {}) {
  return fakeService({
    'POST /api/store/product/list': () => ok({ list: products, total: 2, page: 1, perPage: 20 }),
    'POST /api/store/product/category/list': () => ok([{ id: 3, name: '洗护', sort: 1 }]),
    ...extra,
  });
}

describe('product screen', () => {
  it('a search on the "未分类" tab sends category -1 with the words', async () => {
    const svc = catalogService();
    const w = mountWith(ProductPage);
    await flushPromises();
    const tab = [...document.querySelectorAll('.arco-tabs-tab')].find((t) => t.textContent?.trim() === '未分类');
    (tab as HTMLElement).click();
    await flushPromises();
    await w.find('input[placeholder="输入商品名称/条码"]').setValue('洗');
    button('查询').click();
    await flushPromises();
    expect(bodies(svc.calls, '/api/store/product/list')).toEqual([
      { page: 1, pageSize: 20, words: '', category_id: 0 },
      { page: 1, pageSize: 20, words: '', category_id: -1 },
      { page: 1, pageSize: 20, words: '洗', category_id: -1 },
    ]);
    expect([...document.querySelectorAll('.arco-tabs-tab')].map((t) => t.textContent?.trim())).toEqual(['全部', '未分类', '洗护']);
  });

  it('after a service is saved, "新建" starts with "服务"', async () => {
    const svc = catalogService({ 'POST /api/store/product/form': () => ok({ id: 13 }) });
    const w = mountWith(ProductPage);
    await flushPromises();
    button('新建').click();
    await flushPromises();
    const dialog = modalTitled('创建产品');
    expect(dialog.querySelector('.arco-radio-checked')?.textContent?.trim()).toBe('产品');
    (dialog.querySelectorAll('.arco-radio')[1] as HTMLElement).click();
    const inputs = dialog.querySelectorAll<HTMLInputElement>('.arco-form-item input:not([type=file]):not([type=radio])');
    inputs[0].value = '洗车';
    inputs[0].dispatchEvent(new Event('input'));
    // The number field commits on blur in a browser; here its model event stands in.
    const price = w
      .findAllComponents({ name: 'InputNumber' })
      .find((c) => (c.element as Element).closest('.arco-form-item')?.textContent?.includes('产品价格'));
    price!.vm.$emit('update:modelValue', 30);
    await flushPromises();
    button('确定', dialog).click();
    await flushPromises();
    expect(bodies(svc.calls, '/api/store/product/form')).toEqual([{ type: 2, images: [], name: '洗车', price: 30 }]);
    button('新建').click();
    await flushPromises();
    expect(modalTitled('创建产品').querySelector('.arco-radio-checked')?.textContent?.trim()).toBe('服务');
  });

  it('editing a product with stock 0 shows an empty "剩余库存" and saves no stock', async () => {
    const detail = { ...products[0], bar_code: 'B1', member_price: '0.00', cost_price: '10.00', unit: '瓶', subtitle: '' };
    const svc = catalogService({
      'POST /api/store/product/detail': () => ok(detail),
      'POST /api/store/product/form': () => ok({ id: 11 }),
    });
    mountWith(ProductPage);
    await flushPromises();
    const edit = [...document.querySelectorAll('tbody .arco-link')].find((a) => a.textContent?.trim() === '编辑');
    (edit as HTMLElement).click();
    await flushPromises();
    const dialog = modalTitled('修改产品');
    const stock = [...dialog.querySelectorAll('.arco-form-item')].find((f) => f.textContent?.includes('剩余库存'));
    expect(stock?.querySelector('input')?.value).toBe('');
    expect(stock?.textContent).toContain('直接修改库存即可，保存时将自动生成库存调整（入库/出库）记录。');
    button('确定', dialog).click();
    await flushPromises();
    const [body] = bodies(svc.calls, '/api/store/product/form') as Record<string, unknown>[];
    expect(body).not.toHaveProperty('stock');
    expect(body).not.toHaveProperty('member_price');
    expect(body).toMatchObject({ id: 11, type: 1, name: '洗发水', bar_code: 'B1', price: 25, cost_price: 10, unit: '瓶' });
  });
});

describe('product form unit', () => {
  const unitItem = () => [...modalTitled('产品').querySelectorAll('.arco-form-item')].find((f) => f.textContent?.includes('产品单位'))!;
  async function openUnits() {
    (unitItem().querySelector('.arco-select-view') as HTMLElement).click();
    await flushPromises();
    return [...unitOptions()].map((o) => o.textContent?.trim());
  }
  // The unit's drop-down is the one opened last.
  const unitOptions = () => [...document.querySelectorAll('.arco-select-dropdown')].at(-1)!.querySelectorAll('.arco-select-option');

  it.each([
    ['a new product takes a unit of the catalogue', null, '新建', ['件', '瓶'], '瓶', { unit: '瓶' }],
    ['an edited product keeps a unit gone from the catalogue', '盒', '编辑', ['盒', '件', '瓶'], '件', { unit: '件' }],
    ['clearing the unit empties it', '盒', '编辑', ['盒', '件', '瓶'], null, { unit: null }],
  ])('%s', async (_label, stored, opener, offered, pick, sent) => {
    const svc = catalogService({
      'POST /api/store/product/unit/list': () => ok([{ id: 1, name: '件' }, { id: 2, name: '瓶' }]),
      'POST /api/store/product/detail': () => ok({ ...products[0], unit: stored }),
      'POST /api/store/product/form': () => ok({ id: 11 }),
    });
    const w = mountWith(ProductPage);
    await flushPromises();
    if (opener === '新建') button('新建').click();
    else ([...document.querySelectorAll('tbody .arco-link')].find((a) => a.textContent?.trim() === '编辑') as HTMLElement).click();
    await flushPromises();
    if (stored) expect(unitItem().textContent).toContain(stored);
    expect(await openUnits()).toEqual(offered);
    if (pick) {
      ([...unitOptions()].find((o) => o.textContent?.trim() === pick) as HTMLElement).click();
    } else {
      w.findAllComponents({ name: 'Select' }).find((c) => (c.element as Element).closest('.arco-form-item') === unitItem())!.vm.$emit('clear');
    }
    await flushPromises();
    if (opener === '新建') {
      const inputs = modalTitled('产品').querySelectorAll<HTMLInputElement>('.arco-form-item input:not([type=file]):not([type=radio])');
      inputs[0].value = '洗发水';
      inputs[0].dispatchEvent(new Event('input'));
      const price = w
        .findAllComponents({ name: 'InputNumber' })
        .find((c) => (c.element as Element).closest('.arco-form-item')?.textContent?.includes('产品价格'));
      price!.vm.$emit('update:modelValue', 25);
      await flushPromises();
    }
    button('确定', modalTitled('产品')).click();
    await flushPromises();
    expect(bodies(svc.calls, '/api/store/product/form')).toEqual([expect.objectContaining(sent)]);
  });
});

describe('product picker', () => {
  function mountPicker(kind?: 1 | 2) {
    const pinia = createPinia();
    setActivePinia(pinia);
    wrapper = mount(ProductPicker, { props: { kind }, attachTo: document.body, global: { plugins: [pinia] } });
    return wrapper as VueWrapper<InstanceType<typeof ProductPicker>>;
  }
  const row = (name: string) =>
    [...document.querySelectorAll('tbody .arco-table-tr')].find((tr) => tr.textContent?.includes(name)) as HTMLElement;

  it('single choice with a preset returns only the row chosen last', async () => {
    const svc = catalogService();
    const w = mountPicker();
    w.vm.open([{ product_id: 11, name: '洗发水' }], 'single');
    await flushPromises();
    expect(document.querySelector('.arco-modal-title')?.textContent).toContain('选择服务项目');
    expect(bodies(svc.calls, '/api/store/product/list')).toEqual([{ page: 1, pageSize: 10, words: '', category_id: 0 }]);
    expect(row('洗发水').querySelector('.arco-radio-checked')).not.toBeNull();
    row('洗车').click();
    await flushPromises();
    button('确定', lastModal()).click();
    await flushPromises();
    expect(w.emitted('confirm')).toEqual([[[{ product_id: 12, name: '洗车', number: 1 }]]]);
  });

  it('multiple choice of a fixed kind keeps picks from elsewhere and toggles rows', async () => {
    const svc = catalogService();
    const w = mountPicker(1);
    w.vm.open([{ product_id: 99, name: '别页商品' }]);
    await flushPromises();
    expect(document.querySelector('.arco-modal-title')?.textContent).toContain('选择商品');
    expect(bodies(svc.calls, '/api/store/product/list')).toEqual([{ page: 1, pageSize: 10, words: '', category_id: 0, type: 1 }]);
    row('洗发水').click();
    row('洗车').click();
    await flushPromises();
    row('洗车').click();
    await flushPromises();
    button('确定', lastModal()).click();
    await flushPromises();
    expect(w.emitted('confirm')).toEqual([
      [
        [
          { product_id: 99, name: '别页商品', number: 1 },
          { product_id: 11, name: '洗发水', number: 1 },
        ],
      ],
    ]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createMemoryHistory, type Router } from 'vue-router';
import { createAppRouter } from '../router';
import { fakeService, ok } from '../testing/fake-service';
import { useAppStore } from '../store/app';
import SideMenu from './SideMenu.vue';

// Navigation is under test here, not the screens: every route shows this.
const Screen = { name: 'ScreenStub', render: () => null };


const auth = { requiresAuth: true };
const menu = [
  { name: '首页', title: '首页', meta: { ...auth, order: 1, icon: 'icon-home', hideChildrenInMenu: true }, children: [{ name: 'Dashboard', title: '首页', meta: auth }] },
  { name: 'Stock', title: '库存', meta: { ...auth, order: 2, icon: 'icon-storage' }, children: [
    { name: 'StockDetail', title: '出入库明细', meta: auth },
    { name: 'StockQuery', title: '库存查询', meta: { ...auth, permission: 'stock:query' } },
  ] },
  { name: 'Help', title: '帮助', path: 'https://help.example.com/', meta: { ...auth, order: 3 } },
];

let pinia: Pinia;
let router: Router;

beforeEach(async () => {
  localStorage.setItem('token', 'tok');
  pinia = createPinia();
  setActivePinia(pinia);
  router = createAppRouter(createMemoryHistory(), { screen: async () => Screen });
  fakeService({
    'POST /api/store/auth/info': () => ok({ id: 1, name: '店员', role: 'cashier' }),
    'GET /api/store/menu/permission/keys': () => ok([]),
    'GET /api/store/menu/list': () => ok(menu),
  });
});

afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount());
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

// Menu entries start a timer when drawn; unmounting stops it before the
// test's document goes away.
const mounted: ReturnType<typeof mount>[] = [];

async function mountMenu(at: string) {
  await router.push(at);
  const wrapper = mount(SideMenu, { global: { plugins: [pinia, router] } });
  mounted.push(wrapper);
  await flushPromises();
  return wrapper;
}

const item = (w: ReturnType<typeof mount>, title: string) =>
  w.findAll('.arco-menu-item').find((i) => i.text().trim() === title)!;

describe('side menu', () => {
  it('draws the tree for the user, with icons, and marks the current entry', async () => {
    const w = await mountMenu('/stock/detail');
    expect(useAppStore().serverMenu).toHaveLength(3);
    expect(w.findAll('.arco-menu-item').map((i) => i.text().trim())).toEqual(['首页', '出入库明细', '帮助']);
    expect(w.findAll('.arco-icon-home')).toHaveLength(1);
    expect(item(w, '出入库明细').classes()).toContain('arco-menu-selected');
    expect(w.find('.arco-menu-inline-header').classes()).toContain('arco-menu-selected');
  });

  it('selects the page shown without navigating again', async () => {
    const w = await mountMenu('/stock/detail');
    const push = vi.spyOn(router, 'push');
    await item(w, '出入库明细').trigger('click');
    expect(push).not.toHaveBeenCalled();
  });

  it('opens 首页 as the dashboard and outside links in a new window', async () => {
    const w = await mountMenu('/stock/detail');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await item(w, '帮助').trigger('click');
    expect(open).toHaveBeenCalledWith('https://help.example.com/', '_blank');
    await item(w, '首页').trigger('click');
    await flushPromises();
    await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('Dashboard'));
    expect(item(w, '首页').classes()).toContain('arco-menu-selected');
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter, type Router } from 'vue-router';
import { useUserStore } from '@/core/store/user';
import { fakeService, ok } from '@/core/testing/fake-service';
import SettingPage from './pages/Setting.vue';
import { openSettingTab } from './setting-tabs';

let wrapper: VueWrapper | null = null;
let router: Router;

beforeEach(() => {
  localStorage.clear();
  // The printer tab asks for its configuration when it first shows.
  fakeService({
    'POST /api/store/setting/printer/config': () => ok({}),
    'POST /api/store/detail': () => ok({ name: '老店名', images: [] }),
    'GET /api/common/industry': () => ok([]),
  });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
});

async function openSettings(permissions: string[], brandAdmin: boolean, address: string) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions, is_brand_admin: brandAdmin });
  router = createRouter({
    history: createMemoryHistory(),
    routes: [{ name: 'Setting', path: '/setting', component: SettingPage }],
  });
  await router.push(address);
  await router.isReady();
  wrapper = mount(SettingPage, { attachTo: document.body, global: { plugins: [pinia, router] } });
  await settle();
  return wrapper;
}

async function settle() {
  await flushPromises();
  await vi.dynamicImportSettled();
  await flushPromises();
}

// The page's own tabs, not the sub-tabs inside one of them.
const pageTabs = () => [...document.querySelectorAll('.arco-tabs-tab')].filter((t) => !t.closest('.store-subtabs'));
const titles = () => pageTabs().map((t) => t.textContent?.trim());
const activeTitle = () =>
  pageTabs()
    .find((t) => t.classList.contains('arco-tabs-tab-active'))
    ?.textContent?.trim();
const tabTitled = (title: string) => pageTabs().find((t) => t.textContent?.trim() === title) as HTMLElement;

// The first mount compiles every tab's components; a busy machine needs longer.
describe('settings page tabs', { timeout: 90_000 }, () => {
  const ALL = ['店铺信息', '分店管理', '打印设置', '短信管理', '预约设置', '业绩提成', '数据导入导出', '店铺余额'];
  it.each([
    [['setting:index'], false, ['店铺信息', '数据导入导出']],
    [['*'], true, ALL],
    [['*'], false, ALL.filter((t) => t !== '分店管理')],
    [['setting:index', 'brand:branch'], false, ['店铺信息', '数据导入导出']],
    [['setting:index', 'brand:branch'], true, ['店铺信息', '分店管理', '数据导入导出']],
    [['setting:index', 'setting:printer', 'mine:money'], false, ['店铺信息', '打印设置', '数据导入导出', '店铺余额']],
    [['setting:sms', 'appointment:config', 'setting:commission'], false, ['短信管理', '预约设置', '业绩提成']],
  ])('%j (brand administrator %s) sees %j', async (permissions, brandAdmin, expected) => {
    await openSettings(permissions, brandAdmin, '/setting');
    expect(titles()).toEqual(expected);
  });

  it.each([
    [['*'], false, 'branch', '店铺信息'],
    [['*'], true, 'branch', '分店管理'],
    [['*'], false, 'printer', '打印设置'],
    [['*'], false, 'bogus', '店铺信息'],
    [['*'], false, undefined, '店铺信息'],
    [['setting:index'], false, 'printer', '店铺信息'],
    [['setting:sms', 'setting:index'], false, 'data', '数据导入导出'],
    [['setting:sms'], false, 'store', '短信管理'],
  ])('%j (brand administrator %s) with tab=%s opens %s', async (permissions, brandAdmin, tab, expected) => {
    await openSettings(permissions, brandAdmin, tab ? `/setting?tab=${tab}` : '/setting');
    expect(activeTitle()).toBe(expected);
  });

  it('opens the data tab when no tab is visible', () => {
    expect(openSettingTab('printer', [])).toBe('data');
  });

  it('choosing a tab replaces the address, keeping the rest of the query', async () => {
    await openSettings(['*'], false, '/setting?tab=store&from=menu');
    const replace = vi.spyOn(router, 'replace');
    const push = vi.spyOn(router, 'push');
    tabTitled('打印设置').click();
    await settle();
    expect(push).not.toHaveBeenCalled();
    expect(replace).toHaveBeenCalledTimes(1);
    expect(router.currentRoute.value.name).toBe('Setting');
    expect(router.currentRoute.value.query).toEqual({ tab: 'printer', from: 'menu' });
    expect(activeTitle()).toBe('打印设置');
  });

  it('builds a tab when it first shows, switches with the query and keeps it and its edits afterwards', async () => {
    await openSettings(['*'], false, '/setting?tab=store');
    expect(document.querySelector('.member-import')).toBeNull();
    expect(document.querySelector('.printer-form')).toBeNull();
    const storeName = () => document.querySelector<HTMLInputElement>('input[placeholder="请输入店铺名称"]');
    expect(storeName()?.value).toBe('老店名');
    storeName()!.value = '改了没保存';
    storeName()!.dispatchEvent(new Event('input'));

    await router.replace('/setting?tab=data');
    await settle();
    expect(activeTitle()).toBe('数据导入导出');
    expect(document.querySelector('.member-import')).not.toBeNull();
    expect(document.querySelector('.printer-form')).toBeNull();

    await router.replace('/setting?tab=printer');
    await settle();
    expect(activeTitle()).toBe('打印设置');
    expect(document.querySelector('.printer-form')).not.toBeNull();
    expect(document.querySelector('.member-import')).not.toBeNull();

    await router.replace('/setting?tab=store');
    await settle();
    expect(storeName()?.value).toBe('改了没保存');
  });
});

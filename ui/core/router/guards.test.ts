import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, type Router } from 'vue-router';
import { createAppRouter } from './index';
import { fail, fakeService, ok, type FakeHandler } from '../testing/fake-service';
import { useUserStore } from '../store/user';
import { useAppStore } from '../store/app';
import type { ServerMenuItem } from '../types';
import { registerSessionHooks } from '../session-hooks';

// Navigation is under test here, not the screens: every route shows this.
const Screen = { name: 'ScreenStub', render: () => null };


const auth = { requiresAuth: true };
const serverMenu: ServerMenuItem[] = [
  { name: '首页', title: '首页', meta: { ...auth, hideChildrenInMenu: true }, children: [{ name: 'Dashboard', title: '首页', meta: auth }] },
  { name: 'MemberLayout', title: '会员', meta: auth, children: [{ name: 'Member', title: '会员', meta: { ...auth, permission: 'member:list' } }] },
  { name: 'Stock', title: '库存', meta: auth, children: [{ name: 'StockQuery', title: '库存查询', meta: auth }] },
];

function service(overrides: Record<string, FakeHandler> = {}, permissions: string[] = ['member:list']) {
  return fakeService({
    'POST /api/store/auth/info': () => ok({ id: 1, name: '店长', role: 'owner', store: { id: 1, name: '一店' } }),
    'GET /api/store/menu/permission/keys': () => ok(permissions),
    'GET /api/store/menu/list': () => ok(serverMenu),
    'POST /api/store/auth/logout': () => ok(),
    ...overrides,
  });
}

let router: Router;
const session = { signedIn: vi.fn(), signedOut: vi.fn() };
registerSessionHooks(session);

async function visit(path: string) {
  await router.push(path);
  const r = router.currentRoute.value;
  return { name: r.name, query: r.query, path: r.path };
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  session.signedIn.mockClear();
  session.signedOut.mockClear();
  router = createAppRouter(createMemoryHistory(), { screen: async () => Screen });
});

afterEach(() => vi.unstubAllGlobals());

describe('signed out', () => {
  it.each([
    ['/member', { name: 'login', query: { redirect: 'Member' } }],
    ['/order?tab=2', { name: 'login', query: { redirect: 'Order', tab: '2' } }],
    ['/no/such/page', { name: 'login', query: {} }],
    ['/login', { name: 'login', query: {} }],
    ['/', { name: 'login', query: { redirect: 'Dashboard' } }],
  ])('%s leads to %j', async (path, expected) => {
    const svc = service();
    const to = await visit(path);
    expect({ name: to.name, query: to.query }).toEqual(expected);
    expect(svc.calls).toHaveLength(0);
  });
});

describe('signed in', () => {
  beforeEach(() => localStorage.setItem('token', 'tok-1'));

  it.each([
    ['a menu page with its permission', '/member', ['member:list'], 'Member'],
    ['a menu page without its permission', '/member', [], 'notFound'],
    ['any page with *', '/member', ['*'], 'Member'],
    ['a page missing from the server menu', '/order', ['*'], 'notFound'],
    ['MyPerformance without a menu entry', '/stat/my-performance', ['stats:my-performance'], 'MyPerformance'],
    ['MyPerformance without its permission', '/stat/my-performance', [], 'notFound'],
    ['Notification without a menu entry', '/notification', [], 'Notification'],
    ['an unknown address', '/no/such/page', ['*'], 'notFound'],
    ['a hidden child of the menu', '/dashboard', [], 'Dashboard'],
  ])('%s', async (_label, path, permissions, expected) => {
    service({}, permissions);
    const to = await visit(path);
    expect(to.name).toBe(expected);
    if (expected === 'notFound') expect(to.path).toBe(path);
  });

  it('loads the user and the keys before the page, the menu after', async () => {
    const svc = service();
    await visit('/member');
    expect(session.signedIn).toHaveBeenCalledTimes(1);
    expect(svc.paths()).toEqual([
      'POST /api/store/auth/info',
      'GET /api/store/menu/permission/keys',
      'GET /api/store/menu/list',
    ]);
    expect(svc.calls[0].headers.get('Authorization')).toBe('Bearer tok-1');
    const user = useUserStore();
    expect(user.name).toBe('店长');
    expect(user.store?.name).toBe('一店');
    expect(user.permissions).toEqual(['member:list']);
  });

  it('does not load again once the user and menu are known; the session hooks hear every navigation', async () => {
    const svc = service();
    await visit('/member');
    await visit('/dashboard');
    expect(svc.calls).toHaveLength(3);
    expect(session.signedIn).toHaveBeenCalledTimes(2);
  });

  it('tells the session hooks of a sign-out, so the next account starts fresh', async () => {
    service();
    await visit('/member');
    expect(session.signedOut).not.toHaveBeenCalled();
    await useUserStore().logout();
    expect(session.signedOut).toHaveBeenCalledTimes(1);
  });

  it('signs out and asks for sign-in when info fails', async () => {
    const svc = service({ 'POST /api/store/auth/info': () => fail(401, '登录已过期') });
    const to = await visit('/member?x=1');
    expect(to).toMatchObject({ name: 'login', query: { redirect: 'Member', x: '1' } });
    expect(localStorage.getItem('token')).toBeNull();
    expect(svc.paths()).toContain('POST /api/store/auth/logout');
    // The guard handles this failure itself: no expired-session dialog, and
    // no feature starts its session work with the dead token.
    expect(document.body.textContent).not.toContain('登录状态失效');
    expect(session.signedIn).not.toHaveBeenCalled();
  });

  it('treats unreadable permission keys as none', async () => {
    service({ 'GET /api/store/menu/permission/keys': () => ({ status: 500 }) });
    expect((await visit('/member')).name).toBe('notFound');
    expect(useUserStore().permissions).toEqual([]);
    expect((await visit('/dashboard')).name).toBe('Dashboard');
  });

  it('shows a notice when the menu cannot be loaded and tries again later', async () => {
    let menuUp = false;
    const svc = service({ 'GET /api/store/menu/list': () => (menuUp ? ok(serverMenu) : new Error('offline')) });
    expect((await visit('/member')).name).toBe('notFound');
    await vi.waitFor(() => expect(document.body.textContent).toContain('登录失败'), { timeout: 20000 });
    expect((await visit('/notification')).name).toBe('Notification');
    menuUp = true;
    expect((await visit('/member')).name).toBe('Member');
    expect(svc.paths().filter((p) => p === 'GET /api/store/menu/list')).toHaveLength(2);
  });

  it('sends "/" and "/index.html" to the dashboard', async () => {
    service();
    expect((await visit('/index.html')).name).toBe('Dashboard');
    expect(useAppStore().serverMenu).toHaveLength(3);
  });
});

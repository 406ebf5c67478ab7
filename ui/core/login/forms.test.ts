import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createMemoryHistory, type Router } from 'vue-router';
import type { Component } from 'vue';
import { createAppRouter } from '../router';
import { fail, fakeService, ok, type FakeHandler } from '../testing/fake-service';
import SignInForm from './SignInForm.vue';
import ResetForm from './ResetForm.vue';
import RegisterForm from './RegisterForm.vue';

// Navigation is under test here, not the screens: every route shows this.
const Screen = { name: 'ScreenStub', render: () => null };


const auth = { requiresAuth: true };
const menu = [
  { name: 'MemberLayout', title: '会员', meta: { ...auth, order: 1 }, children: [{ name: 'Member', title: '会员', meta: { ...auth, permission: 'member:list' } }] },
  { name: 'OrderLayout', title: '订单', meta: { ...auth, order: 2 }, children: [{ name: 'Order', title: '订单', meta: auth }] },
];

function service(overrides: Record<string, FakeHandler> = {}) {
  return fakeService({
    'POST /api/store/auth/login': (req) =>
      (req.body as { password: string }).password === 'right' ? ok({ token: 'tok' }) : fail(422, '手机号或密码错误'),
    'POST /api/store/auth/info': () => ok({ id: 1, name: '店长', role: 'owner', store: { id: 1, name: '一店' } }),
    'GET /api/store/menu/permission/keys': () => ok(['*']),
    'GET /api/store/menu/list': () => ok(menu),
    'GET /api/captcha/get': () => ok({ img: 'data:image/png;base64,AAAA', key: `k${Math.random()}` }),
    'GET /api/verify/code': () => ok(),
    'POST /api/store/auth/reset-password': () => ok(),
    'GET /api/common/industry': () => ok([{ id: 1, name: '美业' }]),
    ...overrides,
  });
}

let pinia: Pinia;
let router: Router;
let wrapper: VueWrapper | null = null;

async function mountForm(component: Component, at = '/login') {
  await router.push(at);
  wrapper = mount(component, { attachTo: document.body, global: { plugins: [pinia, router] } });
  await flushPromises();
  return wrapper;
}

async function type(w: VueWrapper, placeholder: string, value: string) {
  await w.find(`input[placeholder="${placeholder}"]`).setValue(value);
}

const errorLine = (w: VueWrapper) => w.find('.login-form-error-msg').text();
const dialogOk = () => document.querySelector('.arco-modal-footer .arco-btn-primary') as HTMLButtonElement;
// The dialog itself hides at once; its container waits for the leave
// transition, which nothing ends here.
const dialogOpen = () => {
  const container = document.querySelector('.arco-modal-container') as HTMLElement | null;
  const dialog = document.querySelector('.arco-modal') as HTMLElement | null;
  return !!container && container.style.display !== 'none' && !!dialog && dialog.style.display !== 'none';
};

async function settle() {
  for (let i = 0; i < 5; i += 1) {
    await flushPromises();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

// The first navigation into the layout compiles it; wait for the outcome
// rather than for a guessed time.
async function until(what: string, fn: () => boolean, ms = 20000) {
  const end = Date.now() + ms;
  while (!fn()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
  router = createAppRouter(createMemoryHistory(), { screen: async () => Screen });
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('sign-in form', () => {
  it.each([
    ['the redirect of the query, with the rest of it', '/login?redirect=Order&tab=2', '/order', { tab: '2' }],
    ['the first leaf that needs no permission', '/login', '/order', {}],
  ])('goes to %s', async (_label, at, path, query) => {
    service();
    const w = await mountForm(SignInForm, at);
    await type(w, '请输入手机号', '13800000000');
    await type(w, '请输入密码', 'right');
    await w.find('form').trigger('submit');
    await until('the navigation', () => router.currentRoute.value.name !== 'login');
    expect(router.currentRoute.value.path).toBe(path);
    expect(router.currentRoute.value.query).toEqual(query);
    expect(localStorage.getItem('token')).toBe('tok');
  });

  it('goes to the dashboard when the menu has no leaf', async () => {
    service({ 'GET /api/store/menu/list': () => ok([{ name: '首页', title: '首页', meta: { ...auth, hideChildrenInMenu: true }, children: [{ name: 'Dashboard', title: '首页' }] }]) });
    const w = await mountForm(SignInForm);
    await type(w, '请输入手机号', '13800000000');
    await type(w, '请输入密码', 'right');
    await w.find('form').trigger('submit');
    await until('the navigation', () => router.currentRoute.value.name !== 'login');
    expect(router.currentRoute.value.name).toBe('Dashboard');
  });

  it('with 记住密码 cleared, stores empty values after a sign-in', async () => {
    service();
    localStorage.setItem('login-config', JSON.stringify({ rememberPassword: true, mobile: '13800000009' }));
    const w = await mountForm(SignInForm);
    expect((w.find('input[placeholder="请输入手机号"]').element as HTMLInputElement).value).toBe('13800000009');
    await w.find('.login-check input').setValue(false);
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual({ rememberPassword: false, mobile: '13800000009' });
    await type(w, '请输入手机号', '13800000000');
    await type(w, '请输入密码', 'right');
    await w.find('form').trigger('submit');
    await until('the remembered values', () => localStorage.getItem('login-config')!.includes('"mobile":""'));
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual({ rememberPassword: false, mobile: '' });
  });

  it('a failed sign-in shows the message, drops the token and remembers nothing new', async () => {
    const svc = service();
    localStorage.setItem('token', 'stale');
    localStorage.setItem('login-config', JSON.stringify({ rememberPassword: true, mobile: '13800000009' }));
    const w = await mountForm(SignInForm);
    await type(w, '请输入手机号', '13800000000');
    await type(w, '请输入密码', 'wrong');
    await w.find('form').trigger('submit');
    await settle();
    expect(errorLine(w)).toBe('手机号或密码错误');
    expect(localStorage.getItem('token')).toBeNull();
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual({ rememberPassword: true, mobile: '13800000009' });
    expect(router.currentRoute.value.name).toBe('login');
    expect(svc.paths()).not.toContain('GET /api/store/menu/list');
  });

  it('sends nothing while a rule fails', async () => {
    const svc = service();
    const w = await mountForm(SignInForm);
    await type(w, '请输入手机号', '13800000000');
    await w.find('form').trigger('submit');
    await settle();
    expect(w.text()).toContain('密码不能为空');
    expect(svc.paths()).not.toContain('POST /api/store/auth/login');
  });
});

describe('SMS code button and captcha dialog', () => {
  it.each([['1380000000'], [' 138000000 '], ['']])('"%s" is no phone number: no captcha dialog', async (mobile) => {
    const svc = service();
    const w = await mountForm(ResetForm);
    await type(w, '请输入手机号', mobile);
    await w.find('.sms-code-button').trigger('click');
    await settle();
    expect(errorLine(w)).toBe('请输入正确的手机号');
    expect(dialogOpen()).toBe(false);
    expect(svc.paths()).not.toContain('GET /api/verify/code');
    // Correcting the number takes the refusal away.
    await type(w, '请输入手机号', '13800000000');
    expect(errorLine(w)).toBe('');
  });

  it('an error of the service stays while the number is typed', async () => {
    service({ 'GET /api/verify/code': () => fail(422, '图形验证码错误') });
    const w = await mountForm(ResetForm);
    await type(w, '请输入手机号', '13800000000');
    await w.find('.sms-code-button').trigger('click');
    await settle();
    const captcha = document.querySelector('input[placeholder="请输入图片验证码"]') as HTMLInputElement;
    captcha.value = 'zzzz';
    captcha.dispatchEvent(new Event('input'));
    dialogOk().click();
    await settle();
    await type(w, '请输入手机号', '13800000001');
    expect(errorLine(w)).toBe('图形验证码错误');
  });

  it.each([
    ['registration', RegisterForm, { scene: 'register' }],
    ['reset', ResetForm, {}],
  ] as const)('%s asks for the code with the scene it needs', async (_label, form, extra) => {
    const svc = service();
    const w = await mountForm(form);
    await type(w, '请输入手机号', '13800000000');
    await w.find('.sms-code-button').trigger('click');
    await settle();
    const captcha = document.querySelector('input[placeholder="请输入图片验证码"]') as HTMLInputElement;
    captcha.value = 'ab12';
    captcha.dispatchEvent(new Event('input'));
    dialogOk().click();
    await until('the code request', () => svc.paths().includes('GET /api/verify/code'));
    const sent = svc.calls.find((c) => c.path === '/api/verify/code')!;
    expect(Object.keys(sent.query).sort()).toEqual(['captcha', 'captcha_key', 'mobile', ...Object.keys(extra)].sort());
    expect(sent.query).toMatchObject(extra);
  });

  it('asks for the captcha, sends the code, counts down 60 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const svc = service();
    const w = await mountForm(ResetForm);
    await type(w, '请输入手机号', ' 13800000000 ');
    await w.find('.sms-code-button').trigger('click');
    await settle();
    expect(dialogOpen()).toBe(true);
    dialogOk().click();
    await settle();
    expect(errorLine(w)).toBe('请输入图形验证码');
    expect(dialogOpen()).toBe(true);

    const captcha = document.querySelector('input[placeholder="请输入图片验证码"]') as HTMLInputElement;
    captcha.value = 'ab12';
    captcha.dispatchEvent(new Event('input'));
    dialogOk().click();
    await until('the dialog to close', () => !dialogOpen());
    expect(captcha.value).toBe('');
    const sent = svc.calls.filter((c) => c.path === '/api/verify/code');
    expect(sent).toHaveLength(1);
    expect(sent[0].query).toMatchObject({ mobile: ' 13800000000 ', captcha: 'ab12' });
    expect(sent[0].query.captcha_key).toMatch(/^k/);

    const button = () => w.find('.sms-code-button');
    expect(button().text()).toBe('60s');
    expect(button().attributes('disabled')).toBeDefined();
    await button().trigger('click');
    vi.advanceTimersByTime(1000);
    await settle();
    expect(button().text()).toBe('59s');
    vi.advanceTimersByTime(58000);
    await settle();
    expect(button().text()).toBe('1s');
    vi.advanceTimersByTime(1000);
    await settle();
    expect(button().text()).toBe('获取验证码');
    expect(svc.calls.filter((c) => c.path === '/api/verify/code')).toHaveLength(1);
  });

  it('a refused captcha shows the message and fetches a new picture', async () => {
    const svc = service({ 'GET /api/verify/code': () => fail(422, '图形验证码错误') });
    const w = await mountForm(ResetForm);
    await type(w, '请输入手机号', '13800000000');
    await w.find('.sms-code-button').trigger('click');
    await settle();
    const captcha = document.querySelector('input[placeholder="请输入图片验证码"]') as HTMLInputElement;
    captcha.value = 'zzzz';
    captcha.dispatchEvent(new Event('input'));
    const before = svc.calls.filter((c) => c.path === '/api/captcha/get').length;
    dialogOk().click();
    await settle();
    expect(errorLine(w)).toBe('图形验证码错误');
    expect(dialogOpen()).toBe(true);
    expect(svc.calls.filter((c) => c.path === '/api/captcha/get')).toHaveLength(before + 1);
    expect(w.find('.sms-code-button').text()).toBe('获取验证码');
  });
});

describe('password reset form', () => {
  it('sends the registration record with store_name and account empty and industry_id null', async () => {
    const svc = service();
    const w = await mountForm(ResetForm);
    await type(w, '请输入手机号', '13800000000');
    await type(w, '请输入短信验证码', '123456');
    await type(w, '请输入新的登录密码', 'new-pass');
    await w.find('form').trigger('submit');
    await settle();
    const sent = svc.calls.find((c) => c.path === '/api/store/auth/reset-password');
    expect(sent?.body).toMatchObject({
      store_name: '',
      account: '',
      industry_id: null,
      mobile: '13800000000',
      verify_code: '123456',
      password: 'new-pass',
    });
    expect(Object.keys(sent!.body as object).sort()).toEqual(
      ['account', 'captcha', 'captcha_key', 'industry_id', 'mobile', 'password', 'store_name', 'verify_code'],
    );
    expect(w.emitted('switch')).toEqual([['login']]);
  });
});

describe('field marks', () => {
  const redFields = (w: VueWrapper) => w.findAll('.arco-form-item-status-error, .login-field-error').length;

  it.each([
    ['registration', RegisterForm, ['请输入门店名称', '请输入手机号', '请输入短信验证码', '请输入登录密码']],
    ['reset', ResetForm, ['请输入手机号', '请输入短信验证码', '请输入新的登录密码']],
    ['sign-in', SignInForm, ['请输入手机号', '请输入密码']],
  ] as const)('%s: passing through the fields marks none; emptying a typed one marks it', async (_label, form, fields) => {
    service();
    const w = await mountForm(form);
    for (const placeholder of fields) {
      const input = w.find(`input[placeholder="${placeholder}"]`);
      await input.trigger('focus');
      await input.trigger('blur');
    }
    await settle();
    expect(redFields(w)).toBe(0);
    await type(w, fields[0], 'x');
    await type(w, fields[0], '');
    await settle();
    expect(redFields(w)).toBe(1);
  });
});

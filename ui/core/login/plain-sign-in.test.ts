import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fail, fakeService, ok, type FakeAnswer } from '../testing/fake-service';
import { REQUEST_ERROR } from '../http/client';
import { signInAddress, startPlainSignIn, type PlainSignInHooks } from './plain-sign-in';
import markup from './first-paint.html?raw';

function service() {
  return fakeService({
    'POST /api/store/auth/login': (req) =>
      (req.body as { password: string }).password === 'right' ? ok({ token: 'tok' }) : fail(422, '手机号或密码错误'),
  });
}

let hooks: PlainSignInHooks & { signedIn: ReturnType<typeof vi.fn>; switchTo: ReturnType<typeof vi.fn> };

function start(at = '/login') {
  window.history.replaceState(null, '', at);
  // Only the page's own root is replaced: the toasts' containers in the body
  // belong to the shared clean-up after each test.
  document.querySelector('#app')?.remove();
  const app = document.createElement('div');
  app.id = 'app';
  app.innerHTML = markup;
  document.body.append(app);
  const root = document.querySelector<HTMLElement>('.first-paint')!;
  hooks = { signedIn: vi.fn(async () => {}), switchTo: vi.fn(), ready: Promise.resolve() };
  startPlainSignIn(root, hooks);
  return root;
}

const field = (placeholder: string) => document.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`)!;
function type(placeholder: string, value: string) {
  const input = field(placeholder);
  input.value = value;
  input.dispatchEvent(new Event('input'));
}
const click = (selector: string) => document.querySelector<HTMLElement>(selector)!.click();
const submit = () => document.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));
const errorLine = () => document.querySelector('.login-form-error-msg')!.textContent;
const fieldMessages = () => [...document.querySelectorAll('.login-field-message')].map((m) => m.textContent);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.unstubAllGlobals();
  document.querySelector('#app')?.remove();
});

describe('the address of a signed-out start', () => {
  it.each([
    ['/order', '?tab=2', '/login?redirect=Order&tab=2'],
    ['/', '', '/login?redirect=Dashboard'],
    ['/sms', '', '/login?redirect=SmsSend'],
    ['/no-such-page', '?a=1', '/login?a=1'],
    ['/login', '?redirect=Order', '/login?redirect=Order'],
  ])('%s%s becomes %s', (path, search, expected) => {
    expect(signInAddress(path, search)).toBe(expected);
  });

  it('is rewritten in place and the drawn page becomes live', () => {
    const root = start('/order?tab=2');
    expect(location.pathname + location.search).toBe('/login?redirect=Order&tab=2');
    expect(root.classList.contains('first-paint')).toBe(false);
    expect(root.hasAttribute('aria-hidden')).toBe(false);
  });
});

describe('plain sign-in', () => {
  it('sends nothing while a field is empty and says what each lacks', async () => {
    const { calls } = service();
    start();
    submit();
    await settle();
    expect(fieldMessages()).toEqual(['手机号不能为空', '密码不能为空']);
    type('请输入手机号', '13800000000');
    expect(fieldMessages()).toEqual(['密码不能为空']);
    expect(calls).toHaveLength(0);
  });

  it.each([
    ['a wrong password', () => service(), '手机号或密码错误'],
    ['an unreachable service', () => vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('x')))), REQUEST_ERROR],
  ])('shows %s in the error line and stores no token', async (_case, serve, text) => {
    serve();
    start();
    type('请输入手机号', '13800000000');
    type('请输入密码', 'wrong');
    submit();
    await vi.waitFor(() => expect(errorLine()).toBe(text));
    expect(localStorage.getItem('token')).toBeNull();
    expect(hooks.signedIn).not.toHaveBeenCalled();
  });

  it.each([
    [true, { rememberPassword: true, mobile: '13800000000' }],
    [false, { rememberPassword: false, mobile: '' }],
  ])('signs in, keeps the token and hands the query on (remember %s)', async (remember, stored) => {
    const { calls } = service();
    start('/order?tab=2');
    type('请输入手机号', '13800000000');
    type('请输入密码', 'right');
    if (!remember) click('input[name=remember]');
    submit();
    await vi.waitFor(() => expect(hooks.signedIn).toHaveBeenCalled());
    expect(calls[0].body).toEqual({ mobile: '13800000000', password: 'right' });
    expect(localStorage.getItem('token')).toBe('tok');
    expect(hooks.signedIn).toHaveBeenCalledWith({ query: { redirect: 'Order', tab: '2' }, rememberFailed: false });
    expect(JSON.parse(localStorage.getItem('login-config')!)).toEqual(stored);
  });

  it('is busy while signing in and sends once', async () => {
    let answer: (value: FakeAnswer) => void = () => {};
    const { calls } = fakeService({ 'POST /api/store/auth/login': () => new Promise<FakeAnswer>((resolve) => (answer = resolve)) });
    start();
    type('请输入手机号', '13800000000');
    type('请输入密码', 'right');
    submit();
    submit();
    await settle();
    const button = document.querySelector('button[type=submit]')!;
    expect(button.classList.contains('is-loading')).toBe(true);
    answer(ok({ token: 'tok' }));
    await vi.waitFor(() => expect(button.classList.contains('is-loading')).toBe(false));
    expect(calls).toHaveLength(1);
  });

  it('fills in the remembered phone number and its flag', async () => {
    localStorage.setItem('login-config', JSON.stringify({ rememberPassword: false, mobile: '13800000009' }));
    start();
    await vi.waitFor(() => expect(field('请输入手机号').value).toBe('13800000009'));
    expect(document.querySelector<HTMLInputElement>('input[name=remember]')!.checked).toBe(false);
  });

  it('shows, hides and clears the password', () => {
    start();
    const password = field('请输入密码');
    const clear = document.querySelector<HTMLElement>('[data-action=clear]')!;
    expect(clear.hidden).toBe(true);
    type('请输入密码', 'secret');
    expect(clear.hidden).toBe(false);
    click('[data-action=show]');
    expect(password.type).toBe('text');
    click('[data-action=show]');
    expect(password.type).toBe('password');
    clear.click();
    expect(password.value).toBe('');
    expect(fieldMessages()).toEqual(['密码不能为空']);
  });

  it.each([
    ['[data-action=register]', 'register'],
    ['[data-action=reset]', 'reset'],
  ])('%s loads the app on its form', (selector, mode) => {
    start();
    click(selector);
    expect(hooks.switchTo).toHaveBeenCalledWith(mode);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, configureClient, get, post } from './client';
import { fail, fakeService, ok } from '../testing/fake-service';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

// Toasts of earlier cases may still stand; the newest one is this case's.
const lastToast = () => {
  const all = document.querySelectorAll('.arco-message');
  return all.length ? all[all.length - 1].textContent : '';
};

describe('store-service client', () => {
  it('sends JSON with the bearer token and hands back the whole envelope', async () => {
    localStorage.setItem('token', 'abc');
    const svc = fakeService({ 'POST /api/store/thing': (req) => ok({ echo: req.body }) });
    const res = await post('/api/store/thing', { a: 1 });
    expect(res).toEqual({ code: 0, msg: '', data: { echo: { a: 1 } } });
    expect(svc.calls[0].headers.get('Authorization')).toBe('Bearer abc');
    expect(svc.calls[0].headers.get('Content-Type')).toBe('application/json');
  });

  it('sends no Authorization header without a token, and GET queries', async () => {
    const svc = fakeService({ 'GET /api/list': () => ok([]) });
    await get('/api/list', { page: 1, pageSize: 20, skip: undefined });
    expect(svc.calls[0].headers.has('Authorization')).toBe(false);
    expect(svc.calls[0].query).toEqual({ page: '1', pageSize: '20' });
  });

  it.each([
    ['a service error', fail(422, '手机号已注册'), 422, '手机号已注册'],
    ['an error without text', fail(500, ''), 500, '操作失败，请稍后重试'],
    ['an HTTP failure status', { status: 502, body: {} }, -1, '网络请求失败，请检查网络连接后重试'],
    ['no response at all', new Error('connection refused'), -1, '网络请求失败，请检查网络连接后重试'],
    ['a body that is no envelope', { status: 200, body: { hello: 1 } }, -1, '网络请求失败，请检查网络连接后重试'],
  ])('%s fails with ApiError and a toast', async (_label, answer, code, message) => {
    fakeService({ 'POST /api/x': () => answer });
    const error = await post('/api/x').catch((e) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ code, message });
    // The toast service loads on first use.
    await vi.waitFor(() => expect(lastToast()).toBe(message), { timeout: 20000 });
  });

  it('opens one expired-session dialog on 401, whose button runs the clean-up', async () => {
    const onSessionExpired = vi.fn();
    configureClient({ onSessionExpired });
    fakeService({ 'POST /api/a': () => fail(401, '请重新登录') });
    await Promise.all([post('/api/a').catch(() => {}), post('/api/a').catch(() => {})]);
    await vi.waitFor(() => expect(document.body.textContent).toContain('登录状态失效'), { timeout: 20000 });
    expect(document.body.textContent).toContain('您已被登出，可以取消继续留在该页面，或者重新登录');
    expect(document.querySelectorAll('.arco-modal')).toHaveLength(1);
    const relogin = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('重新登录'));
    relogin!.click();
    await flush();
    expect(onSessionExpired).toHaveBeenCalledTimes(1);
  });

  it('leaves the 401 of the user info request to the navigation guard', async () => {
    // The dialog of the case before may still be closing: only a new one counts.
    const earlier = new Set(document.querySelectorAll('.arco-modal'));
    fakeService({ 'POST /api/store/auth/info': () => fail(401, '请重新登录') });
    await post('/api/store/auth/info').catch(() => {});
    await flush();
    const opened = [...document.querySelectorAll('.arco-modal')].filter((dialog) => !earlier.has(dialog));
    expect(opened.map((dialog) => dialog.textContent).join('')).not.toContain('登录状态失效');
  });

  it('a quiet request (signing out with a dead token) fails without toast or dialog', async () => {
    fakeService({ 'POST /api/store/auth/logout': () => fail(401, '请重新登录') });
    await flush();
    const before = { modals: document.querySelectorAll('.arco-modal').length, toasts: document.querySelectorAll('.arco-message').length };
    const error = await post('/api/store/auth/logout', {}, { quiet: true }).catch((e) => e);
    await flush();
    expect(error).toMatchObject({ code: 401 });
    expect({ modals: document.querySelectorAll('.arco-modal').length, toasts: document.querySelectorAll('.arco-message').length }).toEqual(before);
  });
});

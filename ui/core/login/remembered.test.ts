import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The shell's credential command as the page sees it: one password per phone.
function fakeShell() {
  const saved = new Map<string, string>();
  const calls: Record<string, unknown>[] = [];
  window.__tolvane__ = {
    invoke: async (name: string, args: Record<string, unknown> = {}) => {
      if (name !== 'remembered_password') throw new Error(`未知命令 ${name}`);
      calls.push(args);
      const mobile = String(args.mobile);
      if (args.action === 'get') return { password: saved.get(mobile) ?? null };
      if (args.action === 'set') saved.set(mobile, String(args.password));
      if (args.action === 'clear') saved.clear();
      return null;
    },
  };
  return { saved, calls };
}

async function load() {
  vi.resetModules();
  return import('./remembered');
}

const config = () => JSON.parse(localStorage.getItem('login-config') ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete window.__tolvane__;
});

describe('remembered sign-in in the desktop shell', () => {
  it('moves an old password out of local storage once', async () => {
    const shell = fakeShell();
    localStorage.setItem('login-config', JSON.stringify({ rememberPassword: true, mobile: '13800000000', password: 'old' }));
    const { loadRemembered } = await load();
    expect(await loadRemembered()).toEqual({ rememberPassword: true, mobile: '13800000000', password: 'old' });
    expect(config()).toEqual({ rememberPassword: true, mobile: '13800000000' });
    expect(shell.saved.get('13800000000')).toBe('old');
    const sets = shell.calls.filter((c) => c.action === 'set').length;
    await loadRemembered();
    expect(shell.calls.filter((c) => c.action === 'set')).toHaveLength(sets);
  });

  it('stores the phone and password, or empty values when not remembering', async () => {
    const shell = fakeShell();
    const { storeRemembered, loadRemembered } = await load();
    expect(await storeRemembered(true, '13800000000', 'secret')).toBe(true);
    expect(config()).toEqual({ rememberPassword: true, mobile: '13800000000' });
    expect(localStorage.getItem('login-config')).not.toContain('secret');
    expect((await loadRemembered()).password).toBe('secret');

    await storeRemembered(false, '', '');
    expect(config()).toEqual({ rememberPassword: false, mobile: '' });
    expect(shell.saved.size).toBe(0);
    expect(await loadRemembered()).toEqual({ rememberPassword: false, mobile: '', password: '' });
  });

  it('a credential store that refuses the password unticks the wish instead of failing silently', async () => {
    window.__tolvane__ = {
      invoke: async (_name: string, args: Record<string, unknown> = {}) =>
        args.action === 'set' ? Promise.reject(new Error('保存密码失败：没有可用的钥匙串')) : null,
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { storeRemembered } = await load();
    expect(await storeRemembered(true, '13800000000', 'secret')).toBe(false);
    expect(config()).toEqual({ rememberPassword: false, mobile: '13800000000' });
  });

  it('treats a shell without the command as remembering nothing', async () => {
    window.__tolvane__ = { invoke: async () => Promise.reject(new Error('未知命令 remembered_password')) };
    localStorage.setItem('login-config', JSON.stringify({ mobile: '13800000000' }));
    const { loadRemembered } = await load();
    expect(await loadRemembered()).toEqual({ rememberPassword: true, mobile: '13800000000', password: '' });
  });
});

describe('remembered sign-in in a browser', () => {
  it('never keeps a password, and drops an old one', async () => {
    localStorage.setItem('login-config', JSON.stringify({ rememberPassword: true, mobile: '13800000000', password: 'old' }));
    const { loadRemembered, storeRemembered } = await load();
    expect(await loadRemembered()).toEqual({ rememberPassword: true, mobile: '13800000000', password: '' });
    expect(await storeRemembered(true, '13800000001', 'secret')).toBe(true);
    expect(localStorage.getItem('login-config')).not.toContain('secret');
    expect((await loadRemembered()).password).toBe('');
  });
});

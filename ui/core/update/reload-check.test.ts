import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeShell } from './fake-shell';

const shell = makeFakeShell();
vi.mock('../desktop', async () => (await import('./fake-shell')).fakeDesktopModule(() => shell));
const notify = vi.hoisted(() => vi.fn());
vi.mock('@arco-design/web-vue', () => ({ Notification: { info: notify } }));

const { runReloadCheck, reloadIntoVersion, servedVersion } = await import('./reload-check');

let replace: ReturnType<typeof vi.spyOn>;
let reload: ReturnType<typeof vi.spyOn>;

function serve(version: unknown, status = 200) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response(JSON.stringify({ version }), { status })),
  );
}

// The shell reports `before` until `switchAtMs` of fake time have passed.
function shellSwitches(before: string, after: string, switchAtMs: number) {
  const start = Date.now();
  shell.on('desktop_info', () => ({ current_version: Date.now() - start >= switchAtMs ? after : before }));
}

beforeEach(() => {
  vi.useFakeTimers();
  shell.invoke.mockClear();
  notify.mockReset();
  sessionStorage.clear();
  localStorage.clear();
  window.history.replaceState(null, '', '/member?tab=1');
  replace = vi.spyOn(window.location, 'replace').mockImplementation(() => {});
  reload = vi.spyOn(window.location, 'reload').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('served version', () => {
  it.each([
    ['a readable version', () => serve('202612170000'), '202612170000'],
    ['a failed status', () => serve('202612170000', 404), ''],
    ['an empty version', () => serve(''), ''],
    ['no version member', () => serve(undefined), ''],
    ['a body that is no JSON', () => vi.stubGlobal('fetch', vi.fn(async () => new Response('<html>'))), ''],
    ['an unreachable file', () => vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('x')))), ''],
  ])('%s', async (_label, setup, expected) => {
    setup();
    expect(await servedVersion()).toBe(expected);
  });

  it('asks past every cache', async () => {
    serve('1');
    await servedVersion();
    expect(fetch).toHaveBeenCalledWith('/version.json', { cache: 'no-store' });
  });
});

describe('reload check', () => {
  it('reloads at once into a version the shell already switched to', async () => {
    serve('202612170000');
    shell.on('desktop_info', () => ({ current_version: '2026 12/17+1' }));
    expect(await runReloadCheck()).toBe(true);
    expect(shell.calls('desktop_info')).toBe(1);
    expect(sessionStorage.getItem('desktop-auto-update-reloaded')).toBe('1');
    expect(localStorage.getItem('desktop:last-auto-reload')).toMatch(
      /^2026 12\/17\+1@\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/,
    );
    expect(notify).toHaveBeenCalledWith({
      title: '界面已更新',
      content: '界面资源更新到 2026 12/17+1，正在重新加载…',
      duration: 2000,
    });
    vi.advanceTimersByTime(599);
    expect(replace).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    // The earlier query is dropped, the version percent-encoded.
    expect(replace).toHaveBeenCalledWith('/member?uv=2026%2012%2F17%2B1');
  });

  it('picks up a switch three seconds after start-up, once', async () => {
    serve('202612170000');
    shellSwitches('202612170000', '202612170001', 3000);
    const started = runReloadCheck();
    await vi.advanceTimersByTimeAsync(3000);
    expect(await started).toBe(true);
    expect(shell.calls('desktop_info')).toBe(7);
    await vi.advanceTimersByTimeAsync(600);
    expect(replace).toHaveBeenCalledTimes(1);
    expect(replace).toHaveBeenCalledWith('/member?uv=202612170001');

    // The reloaded page of the same window never reloads again.
    serve('202612170000');
    expect(await runReloadCheck()).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(replace).toHaveBeenCalledTimes(1);
  });

  it('gives up after fourteen polls half a second apart', async () => {
    serve('202612170000');
    shellSwitches('202612170000', '202612170001', 7500);
    const started = runReloadCheck();
    await vi.advanceTimersByTimeAsync(6999);
    expect(shell.calls('desktop_info')).toBe(14);
    await vi.advanceTimersByTimeAsync(1);
    expect(await started).toBe(false);
    expect(shell.calls('desktop_info')).toBe(15);
    await vi.advanceTimersByTimeAsync(5000);
    expect(shell.calls('desktop_info')).toBe(15);
    expect(replace).not.toHaveBeenCalled();
    expect(sessionStorage.getItem('desktop-auto-update-reloaded')).toBeNull();
  });

  it('treats a failing desktop_info as no switch and keeps polling', async () => {
    serve('202612170000');
    let calls = 0;
    shell.on('desktop_info', () => {
      calls += 1;
      if (calls < 4) throw '读取失败';
      return { current_version: calls < 5 ? '' : '202612170001' };
    });
    const started = runReloadCheck();
    await vi.advanceTimersByTimeAsync(2000);
    expect(await started).toBe(true);
    expect(calls).toBe(5);
  });

  it('makes no polls on the sign-in page when nothing changed', async () => {
    window.history.replaceState(null, '', '/login?redirect=Order');
    serve('202612170000');
    shell.on('desktop_info', () => ({ current_version: '202612170000' }));
    expect(await runReloadCheck()).toBe(false);
    await vi.advanceTimersByTimeAsync(8000);
    expect(shell.calls('desktop_info')).toBe(1);
  });

  it('does nothing when the served version cannot be read', async () => {
    serve('202612170000', 500);
    shell.on('desktop_info', () => ({ current_version: '202612170001' }));
    expect(await runReloadCheck()).toBe(false);
    expect(shell.calls('desktop_info')).toBe(0);
  });
});

describe('reload into a version', () => {
  it('happens once per window', () => {
    sessionStorage.setItem('desktop-auto-update-reloaded', '1');
    expect(reloadIntoVersion('202612170001')).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(replace).not.toHaveBeenCalled();
    expect(notify).not.toHaveBeenCalled();
    expect(localStorage.getItem('desktop:last-auto-reload')).toBeNull();
  });

  it('still reloads when the notice and the address fail', () => {
    notify.mockImplementation(() => {
      throw new Error('no notice');
    });
    replace.mockImplementation(() => {
      throw new Error('refused');
    });
    expect(reloadIntoVersion('202612170001')).toBe(true);
    vi.advanceTimersByTime(600);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

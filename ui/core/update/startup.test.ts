import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeShell } from './fake-shell';

const shell = makeFakeShell();
vi.mock('../desktop', async () => (await import('./fake-shell')).fakeDesktopModule(() => shell));
const ui = vi.hoisted(() => ({
  notify: vi.fn(),
  close: vi.fn(),
  warning: vi.fn(),
  confirm: vi.fn(),
}));
vi.mock('@arco-design/web-vue', () => ({
  Notification: { info: ui.notify },
  Message: { warning: ui.warning },
  Modal: { confirm: ui.confirm },
}));

const { runStartupCheck } = await import('./startup');

const offer = { version: '1.0.7', currentVersion: '1.0.6', date: null, body: null };

beforeEach(() => {
  vi.useFakeTimers();
  shell.invoke.mockClear();
  for (const fn of Object.values(ui)) fn.mockReset();
  ui.notify.mockReturnValue({ close: ui.close });
  sessionStorage.clear();
  localStorage.clear();
  window.history.replaceState(null, '', '/login');
  vi.spyOn(window.location, 'replace').mockImplementation(() => {});
  vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ version: '202612170000' }))));
  shell.on('desktop_info', () => ({ current_version: '202612170000' }));
  shell.on('updater_check', () => null);
  shell.on('updater_download_and_install', () => null);
  shell.on('restart_app', () => null);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('start-up check', () => {
  it('does nothing in a browser', async () => {
    await runStartupCheck(false);
    expect(fetch).not.toHaveBeenCalled();
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(sessionStorage.getItem('desktop-auto-update-booted')).toBeNull();
  });

  it('runs once per window', async () => {
    await runStartupCheck(true);
    expect(sessionStorage.getItem('desktop-auto-update-booted')).toBe('1');
    expect(shell.calls('updater_check')).toBe(1);
    await runStartupCheck(true);
    expect(shell.calls('updater_check')).toBe(1);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('stops after starting a reload', async () => {
    shell.on('desktop_info', () => ({ current_version: '202612170001' }));
    await runStartupCheck(true);
    expect(shell.calls('updater_check')).toBe(0);
  });

  it('still offers the executable when version.json is unreachable', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('failed'))));
    await runStartupCheck(true);
    expect(shell.calls('updater_check')).toBe(1);
  });

  it('shows nothing when the executable check fails', async () => {
    shell.on('updater_check', () => {
      throw '请求更新信息失败：Could not resolve host';
    });
    await expect(runStartupCheck(true)).resolves.toBeUndefined();
    expect(ui.notify).not.toHaveBeenCalled();
    expect(ui.warning).not.toHaveBeenCalled();
    expect(ui.confirm).not.toHaveBeenCalled();
  });
});

describe('executable update prompt', () => {
  it('downloads in the background and asks to restart', async () => {
    shell.on('updater_check', () => offer);
    let finishDownload!: () => void;
    shell.on('updater_download_and_install', () => new Promise<null>((r) => (finishDownload = () => r(null))));
    const done = runStartupCheck(true);
    await vi.waitFor(() => expect(ui.notify).toHaveBeenCalled());
    expect(ui.notify).toHaveBeenCalledWith({
      title: '发现新版本',
      content: '客户端 v1.0.7 正在后台下载…',
      duration: 0,
      closable: false,
    });
    expect(ui.close).not.toHaveBeenCalled();
    finishDownload();
    await done;
    expect(ui.close).toHaveBeenCalledTimes(1);
    expect(ui.confirm).toHaveBeenCalledTimes(1);
    const dialog = ui.confirm.mock.calls[0][0];
    expect(dialog).toMatchObject({
      title: '更新已就绪',
      content: '客户端 v1.0.7 已下载并安装，重启后生效。现在重启吗？',
      okText: '立即重启',
      cancelText: '稍后',
    });
    expect(shell.calls('restart_app')).toBe(0);
    dialog.onOk();
    expect(shell.calls('restart_app')).toBe(1);
  });

  it.each([
    ['a text from the shell', '下载更新失败：timeout', '客户端更新下载失败：下载更新失败：连接超时，请稍后重试'],
    ['an error object', new Error('磁盘已满'), '客户端更新下载失败：磁盘已满'],
  ])('reports a failed download (%s)', async (_label, failure, toast) => {
    shell.on('updater_check', () => offer);
    shell.on('updater_download_and_install', () => Promise.reject(failure));
    await runStartupCheck(true);
    expect(ui.close).toHaveBeenCalledTimes(1);
    expect(ui.warning).toHaveBeenCalledWith(toast);
    expect(ui.confirm).not.toHaveBeenCalled();
  });
});

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeFakeShell } from './fake-shell';

const shell = makeFakeShell();
vi.mock('../desktop', async () => (await import('./fake-shell')).fakeDesktopModule(() => shell));
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock('@arco-design/web-vue', () => ({ Message: toast }));

const { useUpdateDialog } = await import('./update-dialog');

const manifest = { version: '202612170001', url: 'http://127.0.0.1/x.zip', notes: '修复若干问题' };
let active: string | null;

// Resolves when the test says so, to look at the dialog mid-action.
function gate<T>() {
  let open!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (open = resolve));
  return { promise, open };
}

beforeEach(() => {
  shell.invoke.mockClear();
  toast.success.mockReset();
  toast.error.mockReset();
  active = null;
  shell.on('desktop_info', () => ({
    app_version: '1.0.6',
    active_version: active,
    current_version: active ?? '202612170000',
    update_base: 'http://127.0.0.1:8787/desktop',
    platform: 'linux-x86_64',
  }));
  shell.on('check_frontend_update', () => manifest);
  shell.on('apply_frontend_update', () => {
    active = manifest.version;
    return manifest.version;
  });
  shell.on('updater_check', () => null);
});

describe('update dialog', () => {
  it('opens fresh: loads the info and checks the UI', async () => {
    const dialog = useUpdateDialog();
    dialog.state.appliedVersion = 'old';
    dialog.state.installed = true;
    dialog.open();
    expect(dialog.state.busy.info).toBe(true);
    expect(dialog.state.busy.checkUi).toBe(true);
    expect(dialog.state.appliedVersion).toBe('');
    expect(dialog.state.installed).toBe(false);
    await vi.waitFor(() => expect(dialog.state.uiChecked).toBe(true));
    expect(dialog.state.busy).toEqual({ info: false, checkUi: false, applyUi: false, checkApp: false, download: false });
    expect(dialog.state.info?.current_version).toBe('202612170000');
    expect(dialog.state.manifest).toEqual(manifest);
  });

  it('applies a bundle: remembers it, forgets the manifest and shows the new rows', async () => {
    const dialog = useUpdateDialog();
    dialog.open();
    await vi.waitFor(() => expect(dialog.state.manifest).not.toBeNull());
    await dialog.applyUi();
    expect(dialog.state.appliedVersion).toBe('202612170001');
    expect(dialog.state.manifest).toBeNull();
    expect(dialog.state.info?.active_version).toBe('202612170001');
    expect(dialog.state.info?.current_version).toBe('202612170001');
    expect(toast.success).toHaveBeenCalledWith('界面资源已更新到 202612170001');
  });

  it('shows "nothing newer" as a finished check without a manifest', async () => {
    shell.on('check_frontend_update', () => null);
    const dialog = useUpdateDialog();
    await dialog.checkUi();
    expect(dialog.state.uiChecked).toBe(true);
    expect(dialog.state.manifest).toBeNull();
  });

  it.each([
    ['loadInfo', 'desktop_info', '读取客户端信息失败：'],
    ['checkUi', 'check_frontend_update', '检查界面更新失败：'],
    ['applyUi', 'apply_frontend_update', '更新界面失败：'],
    ['checkApp', 'updater_check', '检查客户端更新失败：'],
    ['downloadApp', 'updater_download_and_install', '安装更新失败：'],
  ] as const)('%s failing shows its toast and works again', async (action, command, prefix) => {
    shell.on(command, () => {
      throw '服务端没有可用的资源包';
    });
    const dialog = useUpdateDialog();
    await dialog[action]();
    expect(toast.error).toHaveBeenCalledWith(prefix + '服务端没有可用的资源包');
    expect(Object.values(dialog.state.busy)).not.toContain(true);
    expect(dialog.state.installed).toBe(false);
    expect(dialog.state.appliedVersion).toBe('');
    shell.on(command, () => null);
    await dialog[action]();
    expect(toast.error).toHaveBeenCalledTimes(1);
  });

  it('blocks an action while it runs but not the others', async () => {
    const pending = gate<unknown>();
    shell.on('check_frontend_update', () => pending.promise);
    const dialog = useUpdateDialog();
    const first = dialog.checkUi();
    const second = dialog.checkUi();
    await dialog.checkApp();
    expect(shell.calls('check_frontend_update')).toBe(1);
    expect(shell.calls('updater_check')).toBe(1);
    expect(dialog.state.selfChecked).toBe(true);
    expect(dialog.state.busy.checkUi).toBe(true);
    pending.open(null);
    await Promise.all([first, second]);
    expect(dialog.state.busy.checkUi).toBe(false);
  });

  it('downloads the executable with a progress bar and marks it installed', async () => {
    shell.on('updater_check', () => ({ version: '1.0.7', currentVersion: '1.0.6', date: null, body: '新功能' }));
    const pending = gate<null>();
    shell.on('updater_download_and_install', () => pending.promise);
    const dialog = useUpdateDialog();
    await dialog.checkApp();
    expect(dialog.state.selfUpdate?.version).toBe('1.0.7');
    dialog.state.percent = 42;
    const download = dialog.downloadApp();
    expect(dialog.state.percent).toBe(0);
    expect(dialog.state.busy.download).toBe(true);
    await vi.waitFor(() => expect(shell.listenerCount('updater-progress')).toBe(1));
    shell.emit('updater-progress', { event: 'Started', data: { contentLength: 1000 } });
    shell.emit('updater-progress', { event: 'Progress', data: { chunkLength: 333 } });
    expect(dialog.state.percent).toBe(33);
    shell.emit('updater-progress', { event: 'Progress', data: { chunkLength: 667 } });
    // Never 100 before the install has finished.
    expect(dialog.state.percent).toBe(99);
    pending.open(null);
    await download;
    expect(dialog.state.percent).toBe(100);
    expect(dialog.state.installed).toBe(true);
    expect(shell.listenerCount('updater-progress')).toBe(0);
    expect(toast.success).toHaveBeenCalledWith('下载完成，重启后生效');
  });

  it('shows half way when the size is unknown', async () => {
    const pending = gate<null>();
    shell.on('updater_download_and_install', () => pending.promise);
    const dialog = useUpdateDialog();
    const download = dialog.downloadApp();
    await vi.waitFor(() => expect(shell.listenerCount('updater-progress')).toBe(1));
    shell.emit('updater-progress', { event: 'Started', data: { contentLength: 0 } });
    shell.emit('updater-progress', { event: 'Progress', data: { chunkLength: 4096 } });
    expect(dialog.state.percent).toBe(50);
    pending.open(null);
    await download;
  });

  it('restarts through the shell', async () => {
    shell.on('restart_app', () => null);
    await useUpdateDialog().restart();
    expect(shell.calls('restart_app')).toBe(1);
  });
});

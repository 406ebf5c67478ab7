import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { makeFakeShell } from './fake-shell';

const shell = makeFakeShell();
vi.mock('../desktop', async () => (await import('./fake-shell')).fakeDesktopModule(() => shell));

const { default: UpdateDialog } = await import('./UpdateDialog.vue');

let active: string | null;
let wrapper: VueWrapper | null = null;

const body = () => document.body.textContent ?? '';
const button = (selector: string) => document.body.querySelector<HTMLButtonElement>(selector);

async function openDialog() {
  wrapper = mount(UpdateDialog, { props: { visible: true }, attachTo: document.body });
  await flushPromises();
  await vi.waitFor(() => expect(document.body.querySelector('.ui-version')).not.toBeNull());
  await flushPromises();
}

beforeEach(() => {
  shell.invoke.mockClear();
  active = null;
  shell.on('desktop_info', () => ({
    app_version: '1.0.6',
    active_version: active,
    current_version: active ?? '202612170000',
    update_base: 'http://127.0.0.1:8787/desktop',
    platform: 'linux-x86_64',
  }));
  shell.on('check_frontend_update', () => null);
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

describe('update dialog', () => {
  it('shows the versions, the built-in tag and an up-to-date UI', async () => {
    await openDialog();
    expect(body()).toContain('检查更新');
    expect(body()).toContain('v1.0.6');
    expect(body()).toContain('linux-x86_64');
    expect(document.body.querySelector('.bundle-tag')?.textContent).toBe('内置');
    expect(body()).toContain('只替换界面文件，不用重新安装客户端');
    expect(body()).toContain('涉及底层能力变更时需要更新整个客户端');
    await vi.waitFor(() => expect(body()).toContain('界面资源已是最新'));
    expect(button('.apply-ui')).toBeNull();
    expect(body()).not.toContain('客户端已是最新版本');
    expect(body()).toContain('更新地址：http://127.0.0.1:8787/desktop');
  });

  it('applies an offered bundle and then offers the reload', async () => {
    shell.on('check_frontend_update', () => ({ version: '202612170001', url: 'x', notes: '修复打印' }));
    shell.on('apply_frontend_update', () => {
      active = '202612170001';
      return active;
    });
    await openDialog();
    await vi.waitFor(() => expect(button('.apply-ui')).not.toBeNull());
    expect(body()).toContain('发现新版本');
    expect(body()).toContain('修复打印');
    button('.apply-ui')!.click();
    await vi.waitFor(() => expect(body()).toContain('已更新到 202612170001，重新加载界面后生效。'));
    await flushPromises();
    expect(document.body.querySelector('.bundle-tag')?.textContent).toBe('在线更新');
    expect(document.body.querySelector('.ui-version')?.textContent).toBe('202612170001');
    expect(button('.reload-now')?.textContent).toContain('立即重新加载');
    expect(button('.apply-ui')).toBeNull();
  });

  it('downloads the executable with a bar and offers the restart', async () => {
    shell.on('updater_check', () => ({ version: '1.0.7', currentVersion: '1.0.6', date: null, body: '新打印机驱动' }));
    let finish!: () => void;
    shell.on('updater_download_and_install', () => new Promise((resolve) => (finish = () => resolve(null))));
    await openDialog();
    button('.check-app')!.click();
    await vi.waitFor(() => expect(button('.download-app')).not.toBeNull());
    expect(body()).toContain('v1.0.7');
    expect(body()).toContain('新打印机驱动');
    expect(document.body.querySelector('.download-progress')).toBeNull();
    button('.download-app')!.click();
    await vi.waitFor(() => expect(document.body.querySelector('.download-progress')).not.toBeNull());
    expect(button('.check-app')!.disabled).toBe(true);
    finish();
    await vi.waitFor(() => expect(body()).toContain('新版本已安装，重启客户端完成切换。'));
    expect(button('.restart-now')?.textContent).toContain('立即重启');
    expect(button('.download-app')).toBeNull();
    expect(document.body.querySelector('.download-progress')).toBeNull();
  });

  it('points a package-managed install to the package manager and offers no download', async () => {
    shell.on('updater_check', () => ({
      version: '1.0.7',
      currentVersion: '1.0.6',
      date: null,
      body: null,
      packageManaged: true,
    }));
    await openDialog();
    button('.check-app')!.click();
    await vi.waitFor(() => expect(document.body.querySelector('.package-managed')).not.toBeNull());
    expect(document.body.querySelector('.package-managed')?.textContent?.trim()).toBe(
      '本客户端由系统的软件包管理器安装，请通过软件包管理器更新到 v1.0.7',
    );
    expect(button('.download-app')).toBeNull();
    expect(shell.calls('updater_download_and_install')).toBe(0);
  });
});

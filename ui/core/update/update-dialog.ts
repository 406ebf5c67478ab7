// State and actions of the header's update dialog. Each action blocks only
// itself while it runs; a failure becomes an error toast and leaves the
// dialog usable.
import { reactive } from 'vue';
import { Message } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/message/style/css.js';
import { applyFrontendUpdate, checkFrontendUpdate, desktopInfo } from '../desktop';
import { checkSelfUpdate, downloadAndInstall, downloadPercent, restartApp, type SelfUpdateInfo } from './self-update';
import { failureText } from './storage';

export interface DesktopInfo {
  app_version?: string | null;
  builtin_version?: string | null;
  active_version?: string | null;
  current_version?: string | null;
  update_base?: string | null;
  hot_root?: string | null;
  platform?: string | null;
}

export interface FrontendManifest {
  version: string;
  url: string;
  sha256?: string;
  min_app_version?: string | null;
  notes?: string | null;
  published_at?: string | null;
}

export interface UpdateDialogState {
  info: DesktopInfo | null;
  manifest: FrontendManifest | null;
  uiChecked: boolean;
  appliedVersion: string;
  selfUpdate: SelfUpdateInfo | null;
  selfChecked: boolean;
  installed: boolean;
  percent: number;
  busy: { info: boolean; checkUi: boolean; applyUi: boolean; checkApp: boolean; download: boolean };
}

type BusyKey = keyof UpdateDialogState['busy'];

function freshState(): UpdateDialogState {
  return {
    info: null,
    manifest: null,
    uiChecked: false,
    appliedVersion: '',
    selfUpdate: null,
    selfChecked: false,
    installed: false,
    percent: 0,
    busy: { info: false, checkUi: false, applyUi: false, checkApp: false, download: false },
  };
}

export function useUpdateDialog() {
  const state = reactive<UpdateDialogState>(freshState());

  async function run(key: BusyKey, failure: string, action: () => Promise<void>): Promise<void> {
    if (state.busy[key]) return;
    state.busy[key] = true;
    try {
      await action();
    } catch (error) {
      Message.error(failure + failureText(error));
    } finally {
      state.busy[key] = false;
    }
  }

  const loadInfo = () =>
    run('info', '读取客户端信息失败：', async () => {
      state.info = ((await desktopInfo()) ?? null) as DesktopInfo | null;
    });

  const checkUi = () =>
    run('checkUi', '检查界面更新失败：', async () => {
      const found = (await checkFrontendUpdate()) as FrontendManifest | null;
      state.manifest = found ?? null;
      state.uiChecked = true;
    });

  const applyUi = () =>
    run('applyUi', '更新界面失败：', async () => {
      const version = String(await applyFrontendUpdate());
      state.appliedVersion = version;
      state.manifest = null;
      // The page keeps its bundle until the user reloads; only the rows move.
      await loadInfo();
      Message.success('界面资源已更新到 ' + version);
    });

  const checkApp = () =>
    run('checkApp', '检查客户端更新失败：', async () => {
      state.selfUpdate = await checkSelfUpdate();
      state.selfChecked = true;
    });

  const downloadApp = () =>
    run('download', '安装更新失败：', async () => {
      state.percent = 0;
      await downloadAndInstall((downloaded, total) => {
        state.percent = downloadPercent(downloaded, total);
      });
      state.percent = 100;
      state.installed = true;
      Message.success('下载完成，重启后生效');
    });

  const restart = () => restartApp().catch((error) => Message.error(failureText(error)));

  // Each opening starts from nothing, shows the versions and looks for a
  // newer UI bundle without waiting for it.
  function open(): void {
    Object.assign(state, freshState());
    void loadInfo();
    void checkUi();
  }

  return { state, open, loadInfo, checkUi, applyUi, checkApp, downloadApp, restart };
}

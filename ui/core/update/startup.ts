// The desktop update check run once per window after the app has mounted:
// reload into a bundle the shell has just switched to, otherwise offer a
// newer executable. Nothing of it ever fails outward.
import { Message, Modal, Notification } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/message/style/css.js';
import '@arco-design/web-vue/es/modal/style/css.js';
import '@arco-design/web-vue/es/notification/style/css.js';
import { isDesktop } from '../desktop';
import { runReloadCheck } from './reload-check';
import { checkSelfUpdate, downloadAndInstall, restartApp } from './self-update';
import { BOOTED_KEY, failureText, sessionMark, setSessionMark } from './storage';

export async function runExecutablePrompt(): Promise<void> {
  let offer;
  try {
    offer = await checkSelfUpdate();
  } catch {
    return;
  }
  if (!offer) return;
  const notice = Notification.info({
    title: '发现新版本',
    content: `客户端 v${offer.version} 正在后台下载…`,
    duration: 0,
    closable: false,
  });
  try {
    await downloadAndInstall();
  } catch (error) {
    notice.close();
    Message.warning(`客户端更新下载失败：${failureText(error)}`);
    return;
  }
  notice.close();
  Modal.confirm({
    title: '更新已就绪',
    content: `客户端 v${offer.version} 已下载并安装，重启后生效。现在重启吗？`,
    okText: '立即重启',
    cancelText: '稍后',
    onOk: () => {
      restartApp().catch((error) => console.warn('[desktop-update] 重启失败', error));
    },
  });
}

export async function runStartupCheck(desktop: boolean = isDesktop): Promise<void> {
  if (!desktop || sessionMark(BOOTED_KEY)) return;
  setSessionMark(BOOTED_KEY);
  try {
    if (await runReloadCheck()) return;
  } catch (error) {
    console.warn('[desktop-update] 界面版本检查失败', error);
  }
  try {
    await runExecutablePrompt();
  } catch (error) {
    console.warn('[desktop-update] 客户端更新提示失败', error);
  }
}

import { Message, Modal } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/message/style/css.js';
import '@arco-design/web-vue/es/modal/style/css.js';

const TOAST_MS = 5000;

export function toastError(text: string): void {
  Message.error({ content: text, duration: TOAST_MS });
}

let expiredDialogOpen = false;

// Several requests may fail together once the token expires; one dialog is
// enough to tell the user.
export function showSessionExpired(onRelogin: () => void | Promise<void>): void {
  if (expiredDialogOpen) return;
  expiredDialogOpen = true;
  Modal.error({
    title: '登录状态失效',
    content: '您已被登出，可以取消继续留在该页面，或者重新登录',
    okText: '重新登录',
    hideCancel: false,
    cancelText: '取消',
    maskClosable: true,
    escToClose: true,
    onOk: () => onRelogin(),
    onClose: () => {
      expiredDialogOpen = false;
    },
  });
}

import { showAlert, showMessage } from '../feedback';

const TOAST_MS = 5000;

export function toastError(text: string): void {
  showMessage('error', { content: text, duration: TOAST_MS });
}

let expiredDialogOpen = false;

// Several requests may fail together once the token expires; one dialog is
// enough to tell the user.
export function showSessionExpired(onRelogin: () => void | Promise<void>): void {
  if (expiredDialogOpen) return;
  expiredDialogOpen = true;
  showAlert('error', {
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

// The component library's toasts, notices and alert dialogs, loaded the first
// time one is shown: the sign-in page paints without them, and most
// sessions never show a dialog at all. Each call returns at once; the
// message appears as soon as its module has loaded.
import type { MessageConfig } from '@arco-design/web-vue/es/message/interface';
import type { NotificationConfig } from '@arco-design/web-vue/es/notification/interface';
import type { ModalConfig } from '@arco-design/web-vue/es/modal/interface';

type Kind = 'info' | 'success' | 'warning' | 'error';

function once<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    // A failed load (a bundle switched underneath) may be tried again.
    loading ??= load().catch((error) => {
      loading = null;
      throw error;
    });
    return loading;
  };
}

const messageService = once(async () => {
  const [module] = await Promise.all([
    import('@arco-design/web-vue/es/message/index.js'),
    import('@arco-design/web-vue/es/message/style/css.js'),
  ]);
  return module.default;
});

const notificationService = once(async () => {
  const [module] = await Promise.all([
    import('@arco-design/web-vue/es/notification/index.js'),
    import('@arco-design/web-vue/es/notification/style/css.js'),
  ]);
  return module.default;
});

const modalService = once(async () => {
  const [module] = await Promise.all([
    import('@arco-design/web-vue/es/modal/index.js'),
    import('@arco-design/web-vue/es/modal/style/css.js'),
  ]);
  return module.default;
});

function shown(area: string) {
  return (error: unknown) => console.warn(`[feedback] ${area}未能显示`, error);
}

export function showMessage(kind: Kind, config: string | MessageConfig): void {
  messageService()
    .then((Message) => Message[kind](config))
    .catch(shown('提示'));
}

export function showNotification(kind: Kind, config: string | NotificationConfig): void {
  notificationService()
    .then((Notification) => Notification[kind](config))
    .catch(shown('通知'));
}

export function showAlert(kind: Kind, config: ModalConfig): void {
  modalService()
    .then((Modal) => Modal[kind](config))
    .catch(shown('对话框'));
}

// Leaving a counter screen with an unfinished sale asks first; parking it
// ("挂单") keeps it for later.
import { Modal } from '@arco-design/web-vue';

export const LEAVE_TITLE = '离开收银';
export const LEAVE_TEXT = '当前订单尚未结算，离开后购物车将被清空。如需保留，请先「挂单」。确定离开吗？';

export function confirmLeavingCart(): Promise<boolean> {
  return new Promise((resolve) => {
    Modal.confirm({
      title: LEAVE_TITLE,
      content: LEAVE_TEXT,
      okText: '离开',
      cancelText: '留下',
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
      onClose: () => resolve(false),
    });
  });
}

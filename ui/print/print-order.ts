// Printing an order's receipt: the check before a sale, the print after a
// deal and the local print of one order (desktop silent print, or the
// browser's dialog).
import { Message, Modal } from '@arco-design/web-vue';
import { post } from '@/core/http/client';
import { isDesktop, printReceiptSilent } from '@/core/desktop';
import type { OrderRecord } from '@/order/types';
import { localPrinterName, readPrintConfig, wantPrint } from './print-config';
import { receiptContent } from './receipt-content';
import { renderReceiptBitmap } from './receipt-bitmap';
import { loadQrImage, qrImageUrl } from './qr-image';
import { printHtmlReceipt, receiptHtml } from './receipt-html';

// Set when the cashier went on without printing; lives until the next print
// after a deal or the next check.
let skipNextPrint = false;

export function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '';
}

const toastFailure = (error: unknown) => Message.error(failureText(error) || '打印失败');

export async function printOrder(order: OrderRecord): Promise<void> {
  const config = readPrintConfig();
  const content = receiptContent(config, order, new Date());
  try {
    if (!isDesktop) {
      void printHtmlReceipt(receiptHtml(content, content.qrCode !== null ? qrImageUrl(content.qrCode, false) : null));
      Message.success('已调起打印，请在弹窗中选择打印机');
      return;
    }
    const printerName = localPrinterName.value ?? '';
    if (printerName.trim() === '') {
      Message.warning('未设置本机打印机，请在「设置 → 打印设置」中选择小票机');
      return;
    }
    const qr = content.qrCode !== null ? await loadQrImage(qrImageUrl(content.qrCode, true)) : null;
    const bitmap = renderReceiptBitmap(content, qr);
    const result = await printReceiptSilent({ ...bitmap, printerName });
    if (result?.ok) Message.success('已打印');
    else Message.error('打印失败：' + (result?.message ?? ''));
  } catch (error) {
    toastFailure(error);
  }
}

export async function printByOrderId(id: number | undefined): Promise<void> {
  if (skipNextPrint) {
    skipNextPrint = false;
    return;
  }
  if (typeof id !== 'number' || !(id > 0)) {
    Message.warning('未获取到订单号，打印已跳过（请确认后端已更新并部署）');
    console.warn('[print-after-trade] 后端未返回 order_id，打印跳过');
    return;
  }
  try {
    const answer = await post<OrderRecord | null>('/api/store/order/detail', { id });
    if (!answer.data) {
      Message.warning('订单详情获取失败，打印已跳过');
      return;
    }
    await printOrder(answer.data);
  } catch (error) {
    toastFailure(error);
  }
}

export type OpenPrinterSettings = () => unknown;

const openSettingsByAddress: OpenPrinterSettings = () => window.location.assign('/setting?tab=printer');

// Answers whether the sale may go on. `openSettings` takes the cashier to the
// printer tab; screens hand in their router, the fallback loads the address.
export async function confirmPrinterBeforeTrade(
  openSettings: OpenPrinterSettings = openSettingsByAddress,
): Promise<boolean> {
  skipNextPrint = false;
  if (!isDesktop || !wantPrint.value || (localPrinterName.value ?? '').trim() !== '') return true;
  const goToSettings = await new Promise<boolean>((resolve) => {
    Modal.confirm({
      title: '未选择小票机',
      content: '已勾选「打印小票」，但尚未设置本机打印机。请先去设置，还是继续收款但不打印？',
      okText: '去设置',
      cancelText: '继续收款但不打印',
      closable: false,
      maskClosable: false,
      escToClose: false,
      onOk: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });
  if (goToSettings) {
    await openSettings();
    return false;
  }
  skipNextPrint = true;
  return true;
}

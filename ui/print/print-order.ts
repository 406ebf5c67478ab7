// Printing an order's receipt: the local print of one order record (desktop
// silent print, or the browser's dialog). The
// record comes from whoever holds it: the commit answer of a sale, or the
// order detail; nothing here asks the service for it.
import { Message } from '@arco-design/web-vue';
import { isDesktop, printReceiptSilent } from '@/core/desktop';
import type { OrderRecord } from '@/shared/order-record';
import { localPrinterName, readPrintConfig } from './print-config';
import { receiptContent } from './receipt-content';
import { renderReceiptBitmap } from './receipt-bitmap';
import { loadQrImage, qrImageUrl } from './qr-image';
import { printHtmlReceipt, receiptHtml } from './receipt-html';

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

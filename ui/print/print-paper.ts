// Printing a document other than an order's receipt (a stock voucher) along
// the receipt's path: silently on the chosen receipt printer in the desktop
// window, through the browser's print dialog elsewhere.
import { Message } from '@arco-design/web-vue';
import { isDesktop, printReceiptSilent } from '@/core/desktop';
import { failureText } from './print-order';
import { localPrinterName } from './print-config';
import type { ReceiptContent } from './receipt-content';
import { renderReceiptBitmap } from './receipt-bitmap';
import { printHtmlReceipt } from './receipt-html';

// The browser's page: a whole sheet, the frame gone half a second after the
// dialog was asked for.
const PAGE_FRAME = { width: '210mm', height: '297mm', removeAfterMs: 500 };

export async function printPaper(content: ReceiptContent, browserHtml: string): Promise<void> {
  try {
    if (!isDesktop) {
      void printHtmlReceipt(browserHtml, document, PAGE_FRAME);
      return;
    }
    const printerName = localPrinterName.value ?? '';
    if (printerName.trim() === '') {
      Message.warning('未设置本机打印机，请在「设置 → 打印设置」中选择小票机');
      return;
    }
    const result = await printReceiptSilent({ ...renderReceiptBitmap(content, null), printerName });
    if (result?.ok) Message.success('已打印');
    else Message.error('打印失败：' + (result?.message ?? ''));
  } catch (error) {
    Message.error(failureText(error) || '打印失败');
  }
}

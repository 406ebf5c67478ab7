// What other parts of the program use of receipts.
import type { OrderRecord } from '@/shared/order-record';
import type { ReceiptContent } from './receipt-content';
export { fetchPrinterConfig, savePrinterConfig } from './api';
export {
  DEFAULT_PRINT_CONFIG,
  PRINT_CONFIG_KEY,
  loadPrintConfig,
  localPrinterName,
  mergePrintConfig,
  readPrintConfig,
  resetPrintConfigLoad,
  wantPrint,
  type PrintConfig,
} from './print-config';
export { confirmPrinterBeforeTrade, type OpenPrinterSettings, type PrintDecision } from './before-trade';

// Laying out, drawing and sending a receipt load with the first print: a
// counter screen carries them only once it prints.
export const printOrder = async (order: OrderRecord): Promise<void> =>
  (await import('./print-order')).printOrder(order);
export const printPaper = async (content: ReceiptContent, browserHtml: string): Promise<void> =>
  (await import('./print-paper')).printPaper(content, browserHtml);
export { escapeHtml } from './receipt-html';
export type { ReceiptContent } from './receipt-content';

// What other parts of the program use of receipts.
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
export { confirmPrinterBeforeTrade, printOrder, type OpenPrinterSettings, type PrintDecision } from './print-order';
export { printPaper } from './print-paper';
export { escapeHtml } from './receipt-html';
export type { ReceiptContent } from './receipt-content';

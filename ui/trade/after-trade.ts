// Where receipt printing plugs into the counter screens: the printer check
// before "开单并收款" and the print once a commit has been booked.
import { wantPrint } from '@/print/print-config';
import { confirmPrinterBeforeTrade, printByOrderId, type OpenPrinterSettings } from '@/print/print-order';

// Runs before "开单并收款" goes on; false keeps the sale where it is.
// `openSettings` is how the screen reaches the printer settings tab.
export const runPrinterCheck = (openSettings?: OpenPrinterSettings) => confirmPrinterBeforeTrade(openSettings);

// Called once after a commit was applied and the screen reset. With the print
// wish off nothing is printed and the order is not even fetched.
export async function afterTradeCommitted(orderId: number | undefined): Promise<void> {
  if (!wantPrint.value) return;
  try {
    await printByOrderId(orderId);
  } catch (e) {
    console.warn('[print-after-trade]', e);
  }
}

// Where receipt printing plugs into the counter screens. Until printing is
// wired up the printer check lets every sale go on and nothing is printed.
type PrinterCheck = () => Promise<boolean>;
type PrintAfterTrade = (orderId: number | undefined) => void | Promise<void>;

let printerCheck: PrinterCheck = async () => true;
let printAfterTrade: PrintAfterTrade = () => {};

export function registerPrinterCheck(check: PrinterCheck): void {
  printerCheck = check;
}

export function registerPrintAfterTrade(print: PrintAfterTrade): void {
  printAfterTrade = print;
}

// Runs before "开单并收款" goes on; false keeps the sale where it is.
export const runPrinterCheck = () => printerCheck();

// Called once after a commit was applied and the screen reset.
export async function afterTradeCommitted(orderId: number | undefined): Promise<void> {
  try {
    await printAfterTrade(orderId);
  } catch (e) {
    console.warn('[print-after-trade]', e);
  }
}

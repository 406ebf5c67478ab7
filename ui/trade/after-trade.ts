// Where receipt printing plugs into the counter screens: the printer check
// before "开单并收款" and the print once a commit has been booked.
import { confirmPrinterBeforeTrade, printOrder, type OpenPrinterSettings, type PrintDecision } from '@/print';
import { fetchOrderDetail, type OrderRecord } from '@/order';
import type { DealResult } from './types';

// Runs before "开单并收款" goes on. The decision is the sale's own: the
// screen keeps it with that sale and hands it back after the commit.
export const runPrinterCheck = (openSettings?: OpenPrinterSettings): Promise<PrintDecision> =>
  confirmPrinterBeforeTrade(openSettings);

// The booked order as the commit answered it; a service that answers only
// the order's id costs one more request.
async function bookedOrder(answer: DealResult): Promise<OrderRecord | null> {
  if (answer.order && typeof answer.order === 'object' && answer.order.id) return answer.order;
  const id = answer.order_id;
  if (typeof id !== 'number' || !(id > 0)) {
    console.warn('[print-after-trade] 后端未返回 order_id，打印跳过');
    return null;
  }
  return fetchOrderDetail(id);
}

// Called once after a commit was applied and the screen reset. Without the
// print decision nothing is printed and the order is not even fetched.
export async function afterTradeCommitted(answer: DealResult, decision: PrintDecision): Promise<void> {
  if (decision !== 'print') return;
  try {
    const order = await bookedOrder(answer);
    if (order) await printOrder(order);
  } catch (e) {
    console.warn('[print-after-trade]', e);
  }
}

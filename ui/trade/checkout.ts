// How every counter screen ends a sale: "开单并收款" opens "确认收款" once
// the sale has what it needs, and the dialog's OK books it through the
// settlement (one booking key per checkout, kept across failed commits), then
// empties the screen, toasts and prints the booked order by the sale's own
// print decision. The screens differ only in what they require and in the
// request their settlement sends.
import { ref } from 'vue';
import { Message } from '@arco-design/web-vue';
import type { PrintDecision } from '@/print';
import { afterTradeCommitted } from './after-trade';
import type { Settlement } from './settlement';

export interface CheckoutOptions {
  settlement: Settlement;
  // Whether there is anything to settle; without it both steps do nothing.
  hasSale?: () => boolean;
  // A customer the sale cannot go without: "开单并收款" without one warns
  // and opens the member picker instead of the dialog.
  customer?: { present: () => boolean; pick: () => void };
  // A reason the booking may not go out yet, warned instead of sending.
  commitProblem?: () => string | null;
  // The dialog closes as soon as the commit is sent rather than once booked.
  closeOnSend?: boolean;
  // The success toast.
  bookedText: string;
  // Empties the screen's own lines; runs after the settlement's reset.
  clear: () => void;
}

export type Checkout = ReturnType<typeof useCheckout>;

export function useCheckout(options: CheckoutOptions) {
  const s = options.settlement;
  const visible = ref(false);

  const hasSale = () => !options.hasSale || options.hasSale();
  const hasCustomer = () => !options.customer || options.customer.present();

  function submit(decision: PrintDecision) {
    if (!hasSale()) return;
    s.printDecision.value = decision;
    if (!hasCustomer()) {
      Message.warning('请选择会员');
      options.customer?.pick();
      return;
    }
    visible.value = true;
    void s.preview();
  }

  // Starts the next sale: the dialog closes, the settlement and the screen's
  // lines are emptied.
  function reset() {
    visible.value = false;
    s.reset();
    options.clear();
  }

  // The dialog's OK, or a screen's own shortcut with the decision it made.
  async function confirm(decision: PrintDecision = s.printDecision.value) {
    if (s.committing.value || !hasSale() || !hasCustomer()) return;
    const problem = options.commitProblem?.();
    if (problem) return void Message.warning(problem);
    if (options.closeOnSend) visible.value = false;
    const committed = await s.commit();
    if (!committed) return;
    reset();
    Message.success({ content: options.bookedText, closable: true });
    void afterTradeCommitted(committed, decision);
  }

  return { settlement: s, visible, submit, confirm, reset };
}

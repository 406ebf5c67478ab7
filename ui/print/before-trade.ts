// The check before a sale: with the print wish on and no receipt printer
// chosen in the desktop window, the cashier decides whether to set one first
// or to go on without printing.
import { Modal } from '@arco-design/web-vue';
import { isDesktop } from '@/core/desktop';
import { localPrinterName, wantPrint } from './print-config';

export type OpenPrinterSettings = () => unknown;

const openSettingsByAddress: OpenPrinterSettings = () => window.location.assign('/setting?tab=printer');

// What the check before a sale decided: stop (the cashier went to the
// settings), or go on printing or not. The decision travels with that sale.
export type PrintDecision = 'stop' | 'print' | 'no-print';

// `openSettings` takes the cashier to the printer tab; screens hand in their
// router, the fallback loads the address.
export async function confirmPrinterBeforeTrade(
  openSettings: OpenPrinterSettings = openSettingsByAddress,
): Promise<PrintDecision> {
  if (!wantPrint.value) return 'no-print';
  if (!isDesktop || (localPrinterName.value ?? '').trim() !== '') return 'print';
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
    return 'stop';
  }
  return 'no-print';
}

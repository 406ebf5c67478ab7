// Start-up and every signed-in navigation kick off the load of the store's
// receipt configuration without waiting for it; it loads once per page life
// and sign-in: after a sign-out the next account may belong to another store,
// whose heading, phone and QR code its receipts must carry.
import { loadPrintConfig, resetPrintConfigLoad } from '@/print/print-config';

export function startPrintConfigLoad(): void {
  void loadPrintConfig();
}

export function forgetPrintConfigLoad(): void {
  resetPrintConfigLoad();
}

// Start-up and every signed-in navigation kick off the load of the store's
// receipt configuration without waiting for it; it loads once per page life.
import { loadPrintConfig } from '@/print/print-config';

export function startPrintConfigLoad(): void {
  void loadPrintConfig();
}

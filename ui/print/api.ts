// Store-service calls of receipts: the store's receipt configuration.
import { post } from '@/core/http/client';
import type { PrintConfig } from './print-config';

export const fetchPrinterConfig = () => post<Partial<PrintConfig> | null>('/api/store/setting/printer/config');
export const savePrinterConfig = (form: PrintConfig) => post<null>('/api/store/setting/printer/config-form', form);

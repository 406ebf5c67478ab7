// Store-service calls of the settings page.
import { post } from '@/core/http/client';
import type { PrintConfig } from '@/print/print-config';

export interface CloudPrinter {
  name: string;
  sn: string;
}

export const fetchPrinterConfig = () => post<Partial<PrintConfig> | null>('/api/store/setting/printer/config');
export const savePrinterConfig = (form: PrintConfig) => post<null>('/api/store/setting/printer/config-form', form);
export const fetchCloudPrinter = () => post<Partial<CloudPrinter> | null>('/api/store/setting/printer/detail');
export const bindCloudPrinter = (printer: CloudPrinter) => post<null>('/api/store/setting/printer/form', printer);

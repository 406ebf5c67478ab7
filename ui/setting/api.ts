// Store-service calls of the settings page.
import { post } from '@/core/http/client';

export interface CloudPrinter {
  name: string;
  sn: string;
}

export const fetchCloudPrinter = () => post<Partial<CloudPrinter> | null>('/api/store/setting/printer/detail');
export const bindCloudPrinter = (printer: CloudPrinter) => post<null>('/api/store/setting/printer/form', printer);

// Store-service calls of the settings page.
import { get, post, type PageData } from '@/core/http/client';

export interface CloudPrinter {
  name: string;
  sn: string;
}

export const fetchCloudPrinter = () => post<Partial<CloudPrinter> | null>('/api/store/setting/printer/detail');
export const bindCloudPrinter = (printer: CloudPrinter) => post<null>('/api/store/setting/printer/form', printer);


export interface StoreRecord {
  id?: number;
  name: string;
  avatar: string;
  industry_id: number | null;
  province: string;
  city: string;
  area: string;
  address: string;
  contact_name: string;
  contact_mobile: string;
  contact_wechat: string;
  official_account_qrcode: string;
  images: string[];
  introduction: string;
  [field: string]: unknown;
}

export interface SmsSettings {
  balance: number;
  consume_switch: boolean;
}

export interface SmsPackage {
  id: number;
  name: string;
  number: number;
  price: string | number;
}

export interface SmsRecord {
  type_name: string;
  mobile: string;
  signature: string;
  content: string;
  created_at: string;
}

export const fetchStoreRecord = () => post<StoreRecord>('/api/store/detail');
export const saveStoreRecord = (record: StoreRecord) => post<null>('/api/store/form', record);
export const fetchSmsSettings = () => post<SmsSettings>('/api/store/setting/sms/detail');
export const saveSmsSwitch = (consume_switch: boolean) => post<null>('/api/store/setting/sms/form', { consume_switch });
export const fetchSmsRecords = (current: number, pageSize: number) =>
  get<PageData<SmsRecord>>('/api/store/setting/sms/record', { current, pageSize });
export const fetchSmsPackages = () => post<SmsPackage[]>('/api/store/sms-order/packages');
export const orderSmsPackage = (id: number) =>
  post<{ redirect_url: string }>('/api/store/sms-order/order', { id, is_app: 0, payment_channel: 'alipay' });

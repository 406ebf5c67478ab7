// Store-service calls of the dashboard.
import { post } from '@/core/http/client';

export interface DaySummary {
  date: string;
  use_money_amount: string | number;
  use_card_amount: string | number;
  new_order: number;
  use_card_times: number;
  // Cards, top-ups and extra uses sold that day; absent from older services.
  card_sale_amount?: string | number;
}

export interface Announcement {
  title: string;
  content: string;
}

export const fetchSevenDays = () => post<DaySummary[]>('/api/store/dashboard/webIndex');
export const fetchAnnouncements = () =>
  post<Announcement[] | { data: Announcement[] }>('/api/store/bulletin', {});

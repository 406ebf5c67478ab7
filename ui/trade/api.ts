// Store-service calls of the counter screens. Products, categories and
// members are listed by their own features' calls.
import { get, post, type PageData } from '@/core/http/client';
import type { DealRequest, DealResult, PaymentType } from './types';

export const fetchPaymentTypes = () => get<{ payment_types?: PaymentType[] }>('/api/common/config');

export const dealNormal = (body: DealRequest) => post<DealResult>('/api/store/deal/normal', body);
export const dealApplyCard = (body: DealRequest) => post<DealResult>('/api/store/deal/applyCard', body);

export interface CardChoiceQuery {
  total: number;
  page: number;
  pageSize: number;
  keywords: string;
}
export const fetchCardChoices = (query: CardChoiceQuery) =>
  post<PageData<{ id: number; name: string; price: string; type: number }>>('/api/store/card/list', query);

// Store-service calls of the counter screens. Products, categories and
// members are listed by their own features' calls.
import { get, post } from '@/core/http/client';
import type { DealRequest, DealResult, PaymentType } from './types';

export const fetchPaymentTypes = () => get<{ payment_types?: PaymentType[] }>('/api/common/config');

export const dealNormal = (body: DealRequest) => post<DealResult>('/api/store/deal/normal', body);
export const dealApplyCard = (body: DealRequest) => post<DealResult>('/api/store/deal/applyCard', body);

export const dealFastConsume = (body: DealRequest) => post<DealResult>('/api/store/deal/fastConsume', body);

// What the ticked staff would earn: a sale line or an amount ("calc"), or a
// card sale ("openCard").
export interface CommissionAnswerEntry {
  id: number;
  commission: number | string;
  appoint_commission: number | string;
}
export const calcCommission = (body: Record<string, unknown>) => post<unknown>('/api/store/commission/calc', body);
export const calcCardCommission = (body: Record<string, unknown>) => post<unknown>('/api/store/commission/openCard', body);
export const dealUseCard = (body: DealRequest) => post<DealResult>('/api/store/deal/useCard', body);

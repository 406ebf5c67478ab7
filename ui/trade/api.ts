import { get, post, type PageData } from '@/core/http/client';
import type { Category, Product } from '@/product/types';
import type { Member } from '@/member/types';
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

export const fetchTradeCategories = () => post<Category[]>('/api/store/product/category/list');

export interface TradeProductQuery {
  total: number;
  page: number;
  pageSize: number;
  type: number;
  words: string;
  category_id: number;
}
export const fetchTradeProducts = (query: TradeProductQuery) =>
  post<PageData<Product>>('/api/store/product/list', query);

export interface MemberPickQuery {
  page: number;
  pageSize: number;
  total: number;
  showTotal: boolean;
  words: string;
  created_at: string[];
}
export const fetchPickMembers = (query: MemberPickQuery) => post<PageData<Member>>('/api/store/member/list', query);

import type { Amount } from '@/shared/order-record';

export * from '@/shared/order-record';

// Points exchanges are booked as orders of this type.
export const ORDER_TYPE_POINTS_EXCHANGE = 7;

export interface OrderListRow {
  id: number;
  member: { name: string; mobile: string };
  type_name: string;
  products: { id: number; product_name: string; number: number }[];
  pay_amount: Amount;
  created_at: string;
  status_name: string;
  refund: number;
}

export type OrderSearchType = 'order_no' | 'mobile' | 'name';

export interface OrderListQuery {
  searchType: OrderSearchType;
  words: string;
  created_at: string[];
  page: number;
  pageSize: number;
  // One member's orders (the member profile).
  member_id?: number;
}

// Cashier records with the store service's own field names.
import type { OrderRecord } from '@/order';

export interface PaymentType {
  id: number | null;
  name: string;
}

// The screen's customer; `id` absent means a walk-in customer.
export interface TradeMember {
  id?: number;
  name: string;
  avatar?: string;
  mobile: string;
  balance: number | string;
}

export interface StaffAssignment {
  [key: string]: unknown;
}

export interface CartLine {
  key: string;
  id: number;
  name: string;
  image: string;
  price: number;
  original_price: number;
  type: number;
  stock: number;
  number: number;
  total: number;
  staffs?: StaffAssignment[];
  // A line redeemed from a held card: the card, the item's value on it,
  // and the uses left that bound the quantity (number_type 2: unlimited).
  card_id?: number | string;
  card_cost_price?: number;
  uses_left?: number;
  number_type?: number;
}

export interface UsableCoupon {
  id: number;
  name: string;
  value_text: string;
  threshold_text: string;
  scope_text: string;
  validity_text: string;
  discount: number | string;
}

export interface DealResult {
  total_original_price: number | string;
  total_price: number | string;
  total_deduct_price: number | string;
  grade_discount_price: number | string;
  card_deduct: number | string;
  balance_deduct: number | string;
  coupons: UsableCoupon[];
  coupon_id: number;
  coupon_discount: number | string;
  integral_cash_enabled: boolean;
  max_deduct_integral: number;
  max_deduct_amount: number | string;
  use_integral: number;
  integral_deduct: number | string;
  pay_amount: number | string;
  member: Partial<TradeMember>;
  products: Record<string, unknown>[];
  order_id?: number;
  // The booked order, as the order detail answers it (commits only).
  order?: OrderRecord;
}

export interface DealRequest {
  member: TradeMember;
  payment: PaymentType;
  submit: boolean;
  images: string[];
  remark: string;
  // Made once per checkout, kept across retries and parking: the service
  // books a repeated key once.
  booking_key?: string;
  [field: string]: unknown;
}

export interface HeldOrder {
  id: string;
  page: string;
  pageTitle: string;
  createdAt: number;
  summary: string;
  amount: number;
  data: Record<string, unknown>;
}

export function emptyDealResult(): DealResult {
  return {
    total_original_price: 0,
    total_price: 0,
    total_deduct_price: 0,
    grade_discount_price: 0,
    card_deduct: 0,
    balance_deduct: 0,
    coupons: [],
    coupon_id: 0,
    coupon_discount: 0,
    integral_cash_enabled: false,
    max_deduct_integral: 0,
    max_deduct_amount: 0,
    use_integral: 0,
    integral_deduct: 0,
    pay_amount: 0,
    member: {},
    products: [],
  };
}

export function walkInMember(name = ''): TradeMember {
  return { name, mobile: '-', balance: 0 };
}

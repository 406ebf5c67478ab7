// An order as the store service keeps it: what the order detail shows and
// what a receipt prints. Amounts arrive as the service formats them (yuan,
// numbers or texts) and are shown as received.

export type Amount = number | string;

export interface OrderStaff {
  staff_id: number;
  staff_name: string;
  performance: Amount;
  commission: Amount;
}

export interface OrderLine {
  id: number;
  type: number;
  type_name: string;
  product_id: number;
  product_name: string;
  price: Amount;
  number: number;
  total_price: Amount;
  staffs: OrderStaff[];
}

export interface RechargeLine {
  product: { name: string; price: Amount };
  number: number;
}

export interface OrderRecord {
  id: number;
  order_number: string;
  type: number;
  type_name: string;
  status_name: string;
  refund: number;
  refund_at: string;
  created_at: string;
  operator: { name: string };
  member: { avatar: string; name: string; mobile: string };
  remark: string;
  images: string[];
  products: OrderLine[];
  recharge_products: RechargeLine[];
  total_original_price: Amount;
  deduct_amount: Amount;
  grade_discount_price: Amount;
  change_give: Amount;
  card_deduct: Amount;
  integral_deduct: Amount;
  balance: Amount;
  coupon_id: number;
  coupon_name: string;
  coupon_discount: Amount;
  pay_amount: Amount;
  payment: { name: string };
}

// Shown while a detail loads and kept when it fails.
export function emptyOrderRecord(): OrderRecord {
  return {
    id: 0,
    order_number: '',
    type: 0,
    type_name: '',
    status_name: '',
    refund: 0,
    refund_at: '',
    created_at: '',
    operator: { name: '' },
    member: { avatar: '', name: '', mobile: '' },
    remark: '',
    images: [],
    products: [],
    recharge_products: [],
    total_original_price: 0,
    deduct_amount: 0,
    grade_discount_price: 0,
    change_give: 0,
    card_deduct: 0,
    integral_deduct: 0,
    balance: 0,
    coupon_id: 0,
    coupon_name: '',
    coupon_discount: 0,
    pay_amount: 0,
    payment: { name: '' },
  };
}

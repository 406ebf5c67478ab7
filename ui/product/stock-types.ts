// Stock vouchers and change records with the store service's field names.

export type Direction = 'in' | 'out';

export interface VoucherProduct {
  name: string;
  quantity: number;
  price: string | number;
}

export interface StockVoucher {
  id: number;
  order_no: string;
  sub_type: string;
  date: string;
  operator: string;
  remark?: string | null;
  created_at: string;
  products?: VoucherProduct[];
}

export interface StockVoucherPage {
  list: StockVoucher[];
  total: number;
  page?: number;
  perPage?: number;
}

export interface ChangeRecord {
  id?: number;
  order_no: string;
  product?: { id?: number; name?: string } | null;
  transaction_type: Direction;
  quantity: number;
  price: string | number;
  stock_after: number;
  remark?: string | null;
  transaction?: { sub_type?: string; sub_type_text?: string; date?: string; operator?: string } | null;
}

export interface HistoryQuery {
  page: number;
  pageSize: number;
  type: '' | Direction;
  product_id?: number;
  words?: string;
}

// A line of a voucher being entered.
export interface VoucherLine {
  product_id: number;
  name: string;
  quantity: number | undefined;
  price: number | undefined;
  // Outbound: the product's stock when it was picked.
  stock?: number;
}

export interface VoucherCreate {
  sub_type: string;
  date: string;
  operator: string;
  remark: string;
  products: { product_id: number; quantity: number; price: number }[];
  booking_key: string;
}

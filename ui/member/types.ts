// Member records with the store service's own field names.

export interface GradeRef {
  id: number;
  name: string;
}

export interface Member {
  id: number;
  name: string;
  mobile: string;
  avatar: string;
  gender: string;
  number?: string;
  birthday: string;
  grade_id?: number | null;
  grade?: GradeRef | null;
  remark?: string;
  balance: string;
  products_count: number;
  integral?: number;
  total_recharge_amount?: string;
  total_consume_amount?: string;
  total_consume_times?: number;
  first_consume_at?: string | null;
  last_consume_at?: string | null;
  openid?: string;
  unionid?: string;
  created_at: string;
  deleted_at?: string | null;
  [key: string]: unknown;
}

export interface MemberFormRecord {
  id?: number;
  name: string;
  mobile: string;
  avatar: string;
  gender: string;
  number: string;
  birthday: string;
  grade_id: number | null;
  remark: string;
}

export interface MemberListQuery {
  page: number;
  pageSize: number;
  words: string;
  created_at: string[];
  trashed: 0 | 1;
}

export interface ImportFailure {
  row: number;
  reason: string;
}

export interface ImportResult {
  total: number;
  created: number;
  skipped: number;
  failed: number;
  failures: ImportFailure[];
}

// A member grade as the grade list answers it.
export interface Grade {
  id: number;
  name: string;
  has_discount: 0 | 1;
  discount: string;
  fast_consume_discount?: 0 | 1;
  balance_only?: 0 | 1;
  item_limit?: 0 | 1;
  remark?: string;
  members_count?: number;
}

export interface GradeForm {
  id?: number;
  name: string;
  has_discount: 0 | 1;
  discount: string;
  fast_consume_discount: 0 | 1;
  balance_only: 0 | 1;
  item_limit: 0 | 1;
  product_ids: number[];
  remark: string;
}

export interface GradeDetail {
  link_service_ids?: { product_id: number }[];
  link_product_ids?: { product_id: number }[];
}

// Card kinds: 1 count card, 2 shared-count card, 3 stored-value card, 4 time card.
export type CardKind = 1 | 2 | 3 | 4;

// A service a card template covers.
export interface CardItem {
  product_id: number;
  id?: number;
  name: string;
  number: number | string | null;
  number_type?: 1 | 2;
}

export interface CardTemplate {
  id: number;
  type: CardKind;
  type_name: string;
  name: string;
  products: CardItem[];
  products_count?: number;
  charge_money?: string;
  gift_money?: string;
  grade_id?: number | null;
  price: string;
  valid_type: 1 | 2;
  valid_days: number;
  remark?: string;
  sort: number;
  sales_count: number;
  total_money?: string;
}

export interface CardForm {
  id?: number;
  type: CardKind;
  name: string;
  products: CardItem[];
  products_count: number | undefined;
  charge_money: string;
  gift_money: string | number;
  grade_id: number | undefined;
  price: number | undefined;
  valid_type: 1 | 2;
  valid_days: number | undefined;
  remark: string;
  sort: number;
}

export interface CardListQuery {
  // Absent: every kind (the counter's card sale offers them all).
  type?: number;
  page: number;
  pageSize: number;
  keywords?: string;
  total?: number;
}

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

// A card the member holds, as the member's card list answers it.
export interface HeldCardItem {
  product?: { id?: number; name?: string; [key: string]: unknown };
  product_id?: number;
  current_number: number;
  number_type?: number;
  cost_price?: string | number;
}

export interface HeldCard {
  id: number | string;
  name: string;
  type: number;
  type_name: string;
  products?: HeldCardItem[];
  current_number?: number;
  origin_number?: number;
  surplus?: string;
  finished?: number;
  valid?: number;
  valid_type?: number;
  valid_time?: string;
  valid_type_name?: string;
}

export interface PointsRecord {
  id: number;
  type_name: string;
  change: number;
  created_at: string;
  remark: string;
  can_revoke: boolean | number;
}

export interface PointsPage {
  list: PointsRecord[];
  total: number;
  earned_total: number;
  deducted_total: number;
}

export interface ServiceNote {
  id: number;
  member_id: number;
  contents: string;
  images: string[];
  created_at: string;
  operator?: { id?: number; name?: string } | null;
}

export interface NoteForm {
  id?: number;
  member_id: number;
  images: string[];
  contents: string;
}

export interface ProfileCoupon {
  id: number;
  coupon_name?: string;
  coupon_type: number;
  coupon_value?: string | number;
  coupon_threshold?: string;
  coupon_scope?: string;
  status: number;
  is_expired?: boolean | number;
  received_at?: string;
  expire_at?: string | null;
  used_at?: string | null;
}

export interface PointsAdjustment {
  member_id: number;
  type: 'add' | 'deduct';
  amount: number;
  remark: string;
}

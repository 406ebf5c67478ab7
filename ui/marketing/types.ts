// Coupon templates, member coupons, their figures and the points rules as the
// store service sends and takes them.

export type CouponKind = 1 | 2; // 1 discount ("折扣券"), 2 deduction ("抵扣券")

export interface CouponTemplate {
  id: number;
  name: string;
  type: number | string;
  value: number | string;
  min_amount: number | string;
  max_discount: number | string;
  scope_type: number | string;
  product_ids: (number | string)[];
  valid_type: number | string;
  valid_days: number | string;
  start_at: string | null;
  end_at: string | null;
  per_limit: number | string;
  total_count: number | string;
  issued_count: number | string;
  status: number | string;
  remark: string;
  type_text: string;
  value_text: string;
  threshold_text: string;
  scope_text: string;
  validity_text: string;
  received_count: number | string;
  used_count_real: number | string;
}

export interface CouponForm {
  id: number;
  name: string;
  type: CouponKind;
  value: number | undefined;
  min_amount: number | undefined;
  max_discount: number | undefined;
  scope_type: 1 | 2;
  product_ids: number[];
  valid_type: 1 | 2;
  valid_days: number | undefined;
  period: [string, string] | [];
  per_limit: number | undefined;
  total_count: number | undefined;
  status: 0 | 1;
  remark: string;
}

export interface CouponSaveRequest {
  id: number;
  name: string;
  type: CouponKind;
  value: number;
  min_amount: number;
  max_discount: number;
  scope_type: 1 | 2;
  product_ids: number[];
  valid_type: 1 | 2;
  valid_days: number;
  start_at: string | null;
  end_at: string | null;
  per_limit: number;
  total_count: number;
  status: 0 | 1;
  remark: string;
}

export interface CouponListQuery {
  keyword: string;
  type: '' | 1 | 2;
  state: 'all' | 'online' | 'offline';
  page: number;
  pageSize: number;
}

export interface CouponSendRequest {
  id: number;
  member_ids: number[];
  to_all: 0 | 1;
  count: number;
}

export interface CouponMember {
  id: number;
  name: string;
  mobile: string;
}

export interface MemberCoupon {
  id: number;
  member_name: string;
  member_mobile: string;
  status: number;
  status_text: string;
  source: number;
  source_text?: string;
  discount_amount: number | string;
  received_at: string;
  used_at: string;
  expire_at: string;
  coupon_name: string;
  coupon_type: number;
  coupon_value: string;
  coupon_threshold: string;
  coupon_scope: string;
  is_expired: boolean;
}

export interface CouponRecordQuery {
  coupon_id?: number;
  member_id?: number;
  status?: '' | 0 | 1 | 2;
  page: number;
  pageSize: number;
}

export interface CouponTrendDay {
  date: string;
  issued: number | string;
  used: number | string;
}

export interface CouponStats {
  coupon_count: number;
  online_count: number;
  issued_count: number;
  used_count: number;
  used_rate: number | string;
  member_count: number;
  today_issued: number;
  discount_total: number | string;
  trend: CouponTrendDay[];
}

export interface PointsSettings {
  is_enable: number;
  apply_card: number;
  consume: number;
  deduct_card: number;
  wemall: number;
  cash_enable: number;
  cash_rate: number;
}

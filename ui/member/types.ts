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

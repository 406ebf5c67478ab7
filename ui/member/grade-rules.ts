// The grade dialog's decisions that need no component: the form record,
// its rules, what a row copies into the form and what the columns read.
import type { Grade, GradeDetail, GradeForm } from './types';

export const GRADE_NAME_MAX = 10;
export const GRADE_DISCOUNT_MAX = 10;
export const GRADE_REMARK_MAX = 10;

export function emptyGradeForm(): GradeForm {
  return {
    name: '',
    has_discount: 0,
    discount: '',
    fast_consume_discount: 0,
    balance_only: 0,
    item_limit: 0,
    product_ids: [],
    remark: '',
  };
}

// "编辑": the row as the form holds it; switches the list left out are off.
export function gradeFormFrom(row: Grade): GradeForm {
  return {
    id: row.id,
    name: row.name ?? '',
    has_discount: row.has_discount ? 1 : 0,
    discount: row.discount === undefined || row.discount === null ? '' : String(row.discount),
    fast_consume_discount: row.fast_consume_discount ? 1 : 0,
    balance_only: row.balance_only ? 1 : 0,
    item_limit: row.item_limit ? 1 : 0,
    product_ids: [],
    remark: row.remark ?? '',
  };
}

// The linked items of the detail, services first.
export function linkedIds(detail: GradeDetail | null | undefined): number[] {
  const ids = (list: { product_id: number }[] | undefined) => (Array.isArray(list) ? list.map((e) => e.product_id) : []);
  return [...ids(detail?.link_service_ids), ...ids(detail?.link_product_ids)];
}

// The discount is asked for whichever choice is made; the save does not wait
// for it, so a grade without discount still saves (the service decides).
export const gradeFormRules = {
  name: [{ required: true, message: '请输入等级名称' }],
  discount: [{ required: true, message: '请输入等级折扣' }],
};

export const switchText = (v: unknown) => (Number(v) === 1 ? '开启' : '关闭');
export const scopeText = (itemLimit: unknown) => (Number(itemLimit) === 0 || !itemLimit ? '全部项目可用' : '部分项目可用');

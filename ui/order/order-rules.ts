// The order screens' decisions that need no component: the search field's
// wording, what the list's cells show, and which rows of the detail appear.
import { currencySymbol, moneyNumber } from '@/shared/money';
import { ORDER_TYPE_POINTS_EXCHANGE, type OrderLine, type OrderListRow, type OrderRecord, type OrderSearchType } from './types';

export const SEARCH_TYPES: { value: OrderSearchType; label: string }[] = [
  { value: 'mobile', label: '顾客手机号' },
  { value: 'name', label: '顾客姓名' },
  { value: 'order_no', label: '订单号' },
];

// Shown until the cashier picks a search type for the first time.
export const FIRST_PLACEHOLDER = '请输入订单编号';

export function searchPlaceholder(type: OrderSearchType): string {
  const label = SEARCH_TYPES.find((t) => t.value === type)?.label ?? '';
  return '请输入' + label;
}

export const MASKED_PHONE = '****';

export function listPhone(mobile: string | null | undefined, canSeePhone: boolean): string {
  return canSeePhone ? (mobile ?? '') : MASKED_PHONE;
}

export function productLines(row: Pick<OrderListRow, 'products'>): string[] {
  return (row.products ?? []).map((p) => `${p.product_name} x ${p.number}`);
}

export const POINTS_EXCHANGE_NAME = '积分兑换';

export function lineTypeName(order: Pick<OrderRecord, 'type'>, line: Pick<OrderLine, 'type_name'>): string {
  return order.type === ORDER_TYPE_POINTS_EXCHANGE ? POINTS_EXCHANGE_NAME : line.type_name;
}

// Recharged items belong to an add-uses sale, which the service books as a
// first line of type 1 on its product 2.
export function showsRecharge(order: Pick<OrderRecord, 'products'>): boolean {
  const first = order.products?.[0];
  return !!first && Number(first.type) === 1 && Number(first.product_id) === 2;
}

export interface StaffRow {
  staff_id: number;
  staff_name: string;
  performance: string;
  commission: string;
}

const cents = (v: unknown) => Math.round(moneyNumber(v as string | number) * 100);
const yuan = (c: number) => (c / 100).toFixed(2);

// One row per staff member in order of first appearance across the lines,
// his figures summed over every line that credits him. Summing in cents keeps
// 0.1 + 0.2 at 0.30.
export function staffRows(products: Pick<OrderLine, 'staffs'>[]): StaffRow[] {
  const sums = new Map<number, { staff_id: number; staff_name: string; performance: number; commission: number }>();
  for (const line of products ?? []) {
    for (const s of line.staffs ?? []) {
      const row = sums.get(s.staff_id) ?? { staff_id: s.staff_id, staff_name: s.staff_name, performance: 0, commission: 0 };
      row.performance += cents(s.performance);
      row.commission += cents(s.commission);
      sums.set(s.staff_id, row);
    }
  }
  return [...sums.values()].map((r) => ({ ...r, performance: yuan(r.performance), commission: yuan(r.commission) }));
}

export interface TotalRow {
  label: string;
  value: string;
  // Money rows carry the currency symbol and show in red; the coupon's name does not.
  money: boolean;
}

const OPTIONAL_AMOUNTS: [keyof OrderRecord, string][] = [
  ['deduct_amount', '会员优惠：'],
  ['grade_discount_price', '等级折扣：'],
  ['change_give', '订单优惠：'],
  ['card_deduct', '会员卡抵扣：'],
  ['integral_deduct', '积分抵扣：'],
  ['balance', '余额抵扣：'],
];

const above0 = (v: unknown) => moneyNumber(v as string | number) > 0;

// Amounts go out as the service sent them, right after the symbol.
export function totalRows(order: OrderRecord, symbol = currencySymbol()): TotalRow[] {
  const amount = (label: string, v: unknown): TotalRow => ({ label, value: `${symbol}${v ?? ''}`, money: true });
  const rows: TotalRow[] = [amount('总金额：', order.total_original_price)];
  for (const [key, label] of OPTIONAL_AMOUNTS) {
    if (above0(order[key])) rows.push(amount(label, order[key]));
  }
  if (order.coupon_id && order.coupon_name) rows.push({ label: '使用优惠券：', value: order.coupon_name, money: false });
  if (above0(order.coupon_discount)) rows.push(amount('优惠券抵扣：', order.coupon_discount));
  if (above0(order.pay_amount)) rows.push(amount(`实收金额（${order.payment?.name ?? ''}）：`, order.pay_amount));
  return rows;
}

export const LOCAL_PRINT_TIP =
  '本地打印：调用系统打印，请在弹窗中选择本机打印机并关闭页眉页脚。可在「设置 → 打印设置」切换打印方式。';
export const CLOUD_PRINT_TIP = '云打印：通过 SN 码绑定的打印机打印。可在「设置 → 打印设置」切换打印方式。';

export function printTip(mode: string): string {
  return mode === 'cloud' ? CLOUD_PRINT_TIP : LOCAL_PRINT_TIP;
}

// The dialog's detail rows, in their order.
export function infoRows(order: OrderRecord): { label: string; text: string }[] {
  return [
    { label: '订单状态：', text: `${order.status_name} ${order.refund_at ?? ''}` },
    { label: '消费类型：', text: order.type_name },
    { label: '订单编号：', text: order.order_number },
    { label: '开单员工：', text: order.operator?.name || '-' },
    { label: '开单时间：', text: order.created_at },
    { label: '备注：', text: order.remark || '-' },
  ];
}

// A sale without a member was to a walk-in customer, as the counter called him.
export const WALK_IN_NAME = '散客';
export const customerName = (member: { name?: string | null } | null | undefined): string =>
  member?.name?.trim() ? member.name : WALK_IN_NAME;

// The coupon screen's rules that are not layout: the form's defaults and
// checks, the save request, the texts composed on the page and the bar
// heights of the overview. The service prices coupons; nothing here does.
import dayjs from 'dayjs';
import type { CouponForm, CouponSaveRequest, CouponTemplate, CouponTrendDay, MemberCoupon } from './types';

export const KIND_HINT: Record<1 | 2, string> = {
  1: '按折扣比例减免，可设置最高优惠金额',
  2: '直接抵扣固定金额',
};

export const LOCKED_NOTE =
  '优惠券创建后，券类型、名称、面值与使用门槛不可修改（已领取的券按创建时的规则生效）；如需调整请新建一张优惠券。';

export const PERIOD_FORMAT = 'YYYY-MM-DD HH:mm';

export function emptyCouponForm(): CouponForm {
  return {
    id: 0,
    name: '',
    type: 2,
    value: 20,
    min_amount: 0,
    max_discount: 0,
    scope_type: 1,
    product_ids: [],
    valid_type: 1,
    valid_days: 7,
    period: [],
    per_limit: 1,
    total_count: 0,
    status: 1,
    remark: '',
  };
}

function num(value: unknown, fallback = 0): number {
  const n = Number(value);
  return value === null || value === undefined || value === '' || !Number.isFinite(n) ? fallback : n;
}

// Numbers may arrive as texts; a missing one takes the form's default.
export function couponFormFromRow(row: CouponTemplate): CouponForm {
  const period: [string, string] | [] =
    row.start_at || row.end_at ? [row.start_at ?? '', row.end_at ?? ''] : [];
  return {
    id: num(row.id),
    name: row.name ?? '',
    type: num(row.type, 2) === 1 ? 1 : 2,
    value: num(row.value),
    min_amount: num(row.min_amount),
    max_discount: num(row.max_discount),
    scope_type: num(row.scope_type, 1) === 2 ? 2 : 1,
    product_ids: (row.product_ids ?? []).map((id) => num(id)),
    valid_type: num(row.valid_type, 1) === 2 ? 2 : 1,
    valid_days: num(row.valid_days, 7) || 7,
    period,
    per_limit: num(row.per_limit, 1) || 1,
    total_count: num(row.total_count),
    status: num(row.status) === 1 ? 1 : 0,
    remark: row.remark ?? '',
  };
}

// The first thing wrong with the form, in the order the dialog checks, or null.
export function couponFormProblem(form: CouponForm): string | null {
  if (!form.name.trim()) return '请填写优惠券名称';
  if (form.value === undefined || form.value === null || !(Number(form.value) > 0))
    return form.type === 1 ? '请填写折扣' : '请填写抵扣金额';
  if (form.type === 1 && Number(form.value) >= 10) return '折扣需小于 10 折';
  if (form.scope_type === 2 && form.product_ids.length === 0) return '请选择适用的项目';
  if (form.valid_type === 2) {
    const [start, end] = form.period;
    if (!end) return '请选择失效时间';
    if (start && !dayjs(end).isAfter(dayjs(start))) return '失效时间需晚于生效时间';
  }
  return null;
}

export function couponSaveRequest(form: CouponForm): CouponSaveRequest {
  const fixed = form.valid_type === 2;
  return {
    id: form.id,
    name: form.name,
    type: form.type,
    value: Number(form.value),
    min_amount: num(form.min_amount),
    max_discount: form.type === 1 ? num(form.max_discount) : 0,
    scope_type: form.scope_type,
    product_ids: form.scope_type === 2 ? [...form.product_ids] : [],
    valid_type: form.valid_type,
    valid_days: num(form.valid_days, 7) || 7,
    start_at: fixed ? form.period[0] || null : null,
    end_at: fixed ? form.period[1] || null : null,
    per_limit: num(form.per_limit, 1) || 1,
    total_count: num(form.total_count),
    status: form.status,
    remark: form.remark,
  };
}

// Choosing a fixed period with none picked offers now until the end of the
// day 30 days ahead.
export function defaultPeriod(now = dayjs()): [string, string] {
  return [now.format(PERIOD_FORMAT), now.add(30, 'day').hour(23).minute(59).format(PERIOD_FORMAT)];
}

export function capLine(row: CouponTemplate, symbol: string): string | null {
  const cap = num(row.max_discount);
  return num(row.type) === 1 && cap > 0 ? ` 最高优惠 ${symbol}${cap.toFixed(2)}` : null;
}

export function codeFileName(name: string): string {
  return `优惠券-${name || '券'}-小程序码.png`;
}

export function memberOptionLabel(m: { name?: string; mobile?: string }): string {
  return (m.name || '未命名会员') + (m.mobile ? `（${m.mobile}）` : '');
}

export function recordStatusColor(status: number): string {
  if (Number(status) === 1) return 'green';
  if (Number(status) === 2) return 'gray';
  return 'blue';
}

export function recordTime(value: string | null | undefined): string {
  return value ? String(value).slice(0, 16) : '—';
}

export function recordSource(record: Pick<MemberCoupon, 'source'>): string {
  return Number(record.source) === 2 ? '后台派发' : '会员领取';
}

// Bar heights in per cent of the largest figure, never below 3 so a zero
// still shows where its bar stands.
export function trendBars(trend: CouponTrendDay[]): { date: string; issued: number; used: number }[] {
  const value = (v: unknown) => (typeof v === 'number' || typeof v === 'string') && Number.isFinite(Number(v)) && v !== '' ? Number(v) : 0;
  const most = Math.max(1, ...trend.flatMap((d) => [value(d.issued), value(d.used)]));
  const height = (v: unknown) => Math.max(3, Math.round((value(v) / most) * 100));
  return trend.map((d) => ({ date: d.date, issued: height(d.issued), used: height(d.used) }));
}

// The one code picture asked for last: opening the same template again shows
// it without asking.
export function createCodeCache() {
  let kept: { id: number; image: string } | null = null;
  return {
    get: (id: number) => (kept && kept.id === id ? kept.image : null),
    keep: (id: number, image: string) => {
      kept = { id, image };
    },
    forget: () => {
      kept = null;
    },
  };
}

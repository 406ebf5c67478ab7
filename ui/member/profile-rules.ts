// What the member profile shows, decided without a component: the held
// cards' rows and texts, the tables' size, the points records' questions and
// the exchange's bounds.
import { moneyNumber } from '@/shared/money';
import type { HeldCard, PointsRecord, ProfileCoupon } from './types';

// The stored balance shows as a card of its own, first, when there is any.
export function cardRows(balance: string | number | null | undefined, cards: HeldCard[]): HeldCard[] {
  if (moneyNumber(balance) <= 0) return [...cards];
  const stored: HeldCard = {
    id: 0,
    name: '储值余额',
    type: 3,
    type_name: '储值卡',
    surplus: String(balance),
    finished: 0,
    valid: 1,
    valid_type: 1,
    valid_time: '',
    products: [],
  };
  return [stored, ...cards];
}

// "余额" of a held card by its kind.
export function cardBalanceText(card: HeldCard): string {
  const items = card.products ?? [];
  switch (Number(card.type)) {
    case 1:
      return items.map((i) => `${i.product?.name ?? ''} x ${i.current_number}次`).join('、');
    case 2:
      return `${items.map((i) => i.product?.name ?? '').join('、')}通用，余 ${card.current_number ?? 0}/${card.origin_number ?? 0} 次`;
    case 4:
      return items
        .map((i) => `${i.product?.name ?? ''} x ${Number(i.number_type) === 2 ? '不限次数' : `${i.current_number}次`}`)
        .join('、');
    default:
      return String(card.surplus ?? '');
  }
}

export interface StatusTag {
  text: string;
  color: string;
}

export function cardStatus(card: Pick<HeldCard, 'finished' | 'valid'>): StatusTag {
  if (Number(card.finished) === 1) return { text: '已用尽', color: 'red' };
  if (Number(card.valid) !== 1) return { text: '已过期', color: 'orange' };
  return { text: '有效', color: 'green' };
}

export function cardValidity(card: Pick<HeldCard, 'valid_type' | 'valid_time'>): string {
  if (Number(card.valid_type) === 1) return '永久有效';
  return card.valid_time || '-';
}

export function genderText(gender: unknown): string {
  const g = String(gender ?? '');
  return g === '1' ? '男' : g === '2' ? '女' : '未知';
}

// The yuan sign, thousands separators and two decimals.
export function yuanText(value: string | number | null | undefined): string {
  const [whole, cents] = Math.abs(moneyNumber(value)).toFixed(2).split('.');
  const sign = moneyNumber(value) < 0 ? '-' : '';
  return `¥${sign}${whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${cents}`;
}

// The tables fill the window less the dialog's head and tabs; the points
// tab has its totals bar above. The page size is what fits, at least 10.
export const ROW_HEIGHT = 42;
export function tableHeight(innerHeight: number, pointsTab: boolean): number {
  return Math.max(200, innerHeight - 382 - (pointsTab ? 64 : 0));
}
export function tablePageSize(innerHeight: number, pointsTab: boolean): number {
  return Math.max(10, Math.floor(tableHeight(innerHeight, pointsTab) / ROW_HEIGHT));
}

export function signedChange(change: number): string {
  return change > 0 ? `+${change}` : String(change);
}

// Revoking an addition takes the points back; revoking a deduction returns them.
export function revokeQuestion(record: Pick<PointsRecord, 'change'>): string {
  const change = Number(record.change) || 0;
  const verb = change > 0 ? '撤销后将扣回 ' : '撤销后将退回 ';
  return `${verb}${Math.abs(change)} 积分，该记录会从积分记录中移除且不可恢复，确认撤销？`;
}

// How many of a product the member's points buy; a free product up to 999.
export function exchangeMax(points: number, price: number): number {
  if (!(price > 0)) return 999;
  return Math.max(0, Math.floor((Number(points) || 0) / price));
}

export function couponTypeText(coupon: Pick<ProfileCoupon, 'coupon_type'>): string {
  return Number(coupon.coupon_type) === 1 ? '折扣券' : '抵扣券';
}

export function couponStatus(coupon: Pick<ProfileCoupon, 'status' | 'is_expired'>): StatusTag {
  if (Number(coupon.status) === 1) return { text: '已使用', color: 'gray' };
  if (coupon.is_expired) return { text: '已过期', color: 'red' };
  return { text: '未使用', color: 'green' };
}

export const APPOINTMENT_COLORS: Record<number, string> = {
  1: '#ff7d00',
  2: '#00b42a',
  3: '#0fc6c2',
  4: '#ff5722',
  5: '#86909c',
};

// "YYYY-MM-DD HH:MM:SS" without its seconds.
export function withoutSeconds(datetime: string | null | undefined): string {
  const text = datetime ?? '';
  return /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(text) ? text.slice(0, 16) : text;
}

export const NOTE_MAX = 180;

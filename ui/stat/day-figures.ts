// The dashboard's day-over-day figures and its chart series, from the
// seven day summaries (oldest first, today last).
import type { Announcement, DaySummary } from './api';

export type Metric = 'use_money_amount' | 'use_card_amount' | 'new_order' | 'use_card_times' | 'card_sale_amount';

export interface DayFigure {
  today: number;
  yesterday: number;
  up: boolean;
  growth: string;
}

export interface FigureCard {
  metric: Metric;
  title: string;
  money: boolean;
  // Takes a whole row of the two-column grid.
  wide?: boolean;
}

export const FIGURE_CARDS: readonly FigureCard[] = [
  { metric: 'use_money_amount', title: '今日实收金额(元)', money: true },
  { metric: 'use_card_amount', title: '今日扣卡金额(元)', money: true },
  { metric: 'new_order', title: '今日成交订单', money: false },
  { metric: 'use_card_times', title: '今日扣次次数', money: false },
  { metric: 'card_sale_amount', title: '今日售卡金额(元)', money: true, wide: true },
];

export const emptyFigure = (): DayFigure => ({ today: 0, yesterday: 0, up: true, growth: '0.00' });

function value(day: DaySummary | undefined, metric: Metric): number {
  const n = Number(day?.[metric] ?? 0);
  return Number.isFinite(n) ? n : 0;
}

export function dayFigure(days: readonly DaySummary[], metric: Metric): DayFigure {
  const today = value(days[6], metric);
  const yesterday = value(days[5], metric);
  const growth = yesterday === 0 ? '0.00' : (((today - yesterday) / yesterday) * 100).toFixed(2);
  return { today, yesterday, up: today >= yesterday, growth };
}

export function chartSeries(days: readonly DaySummary[], metric: Metric) {
  return { labels: days.map((d) => d.date.slice(5)), values: days.map((d) => value(d, metric)) };
}

export function showFigure(n: number, money: boolean): string {
  return n.toLocaleString('en-US', money ? { minimumFractionDigits: 2, maximumFractionDigits: 2 } : { maximumFractionDigits: 0 });
}

// The announcement answer is the list itself or wraps it in `data`.
export function announcementList(data: unknown): Announcement[] {
  const inner = data && typeof data === 'object' && 'data' in data ? (data as { data: unknown }).data : data;
  return Array.isArray(inner) ? (inner as Announcement[]) : [];
}

export const VOUCHER_CODE_LENGTH = 8;

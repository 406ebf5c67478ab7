// Day-over-day figures, the chart's series and the announcement answer.
import { describe, expect, it } from 'vitest';
import type { DaySummary } from './api';
import { announcementList, chartSeries, dayFigure, showFigure } from './day-figures';

const day = (date: string, money: number, orders = 0): DaySummary => ({
  date,
  use_money_amount: money.toFixed(2),
  use_card_amount: '0.00',
  new_order: orders,
  use_card_times: 0,
});

const week = (yesterday: number, today: number) => [
  ...['12-11', '12-12', '12-13', '12-14', '12-15'].map((d) => day(`2026-${d}`, 5)),
  day('2026-12-16', yesterday, 4),
  day('2026-12-17', today, 2),
];

describe('day figures', () => {
  it.each([
    { yesterday: 0, today: 150, growth: '0.00', up: true },
    { yesterday: 100, today: 80, growth: '-20.00', up: false },
    { yesterday: 80, today: 100, growth: '25.00', up: true },
    { yesterday: 30, today: 30, growth: '0.00', up: true },
  ])('yesterday $yesterday, today $today → $growth', ({ yesterday, today, growth, up }) => {
    expect(dayFigure(week(yesterday, today), 'use_money_amount')).toEqual({ today, yesterday, up, growth });
  });

  it('counts missing days as 0', () => {
    expect(dayFigure([day('2026-12-17', 9)], 'use_money_amount')).toEqual({
      today: 0,
      yesterday: 0,
      up: true,
      growth: '0.00',
    });
  });

  it('reads the card sales, and 0 from a summary without them', () => {
    const days = week(1, 1);
    days[6] = { ...days[6], card_sale_amount: '300.00' };
    expect(dayFigure(days, 'card_sale_amount')).toEqual({ today: 300, yesterday: 0, up: true, growth: '0.00' });
  });

  it('plots month-day labels and the chosen metric', () => {
    const series = chartSeries(week(4, 6), 'new_order');
    expect(series.labels[6]).toBe('12-17');
    expect(series.values.slice(5)).toEqual([4, 2]);
  });

  it('shows thousands separators with two decimals for money only', () => {
    expect(showFigure(1234567.5, true)).toBe('1,234,567.50');
    expect(showFigure(12345, false)).toBe('12,345');
  });

  it('reads the announcements as a list or inside data', () => {
    const list = [{ title: 't', content: 'c' }];
    expect(announcementList(list)).toEqual(list);
    expect(announcementList({ data: list })).toEqual(list);
    expect(announcementList(null)).toEqual([]);
  });
});

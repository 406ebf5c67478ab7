// The day board, the day switch and the times the form offers.
import { describe, expect, it } from 'vitest';
import type { Appointment } from './api';
import { UNASSIGNED, boardDays, buildBoard, slotDisabled } from './board';

const visit = (id: number, datetime: string, staff_name = ''): Appointment => ({
  id,
  no: String(id),
  name: `客${id}`,
  mobile: '',
  product_id: 0,
  product_name: '',
  staff_id: 0,
  staff_name,
  date: datetime.slice(0, 10),
  time: datetime.slice(11, 16),
  datetime,
  status: 1,
  status_name: '待确认',
  remark: '',
  created_at: '',
});

describe('appointment board', () => {
  it('puts two unassigned visits at 10:00 in one row and cell', () => {
    const board = buildBoard(
      [visit(1, '2026-12-18 10:00:00'), visit(2, '2026-12-18 10:00:00'), visit(3, '2026-12-19 10:00:00')],
      '2026-12-18',
      [{ value: '10:00', allow: true }, { value: '09:00', allow: true }],
    );
    expect(board.rows).toEqual([UNASSIGNED]);
    expect(board.columns).toEqual(['09:00', '10:00']);
    expect(board.cell(UNASSIGNED, '10:00').map((a) => a.id)).toEqual([1, 2]);
    expect(board.cell(UNASSIGNED, '09:00')).toEqual([]);
  });

  it('sorts staff rows before the unassigned one, and without slots uses the day\'s times', () => {
    const board = buildBoard(
      [visit(1, '2026-12-18 15:00:00', '小周'), visit(2, '2026-12-18 11:30:00'), visit(3, '2026-12-18 11:30:00', '阿杰')],
      '2026-12-18',
      [],
    );
    expect(board.rows).toEqual(['小周', '阿杰', UNASSIGNED]);
    expect(board.columns).toEqual(['11:30', '15:00']);
    expect(board.cell('阿杰', '11:30').map((a) => a.id)).toEqual([3]);
  });

  it('labels today, tomorrow and then month-day with the weekday', () => {
    const days = boardDays(new Date(2026, 11, 31));
    expect(days.map((d) => d.label)).toEqual(['今天', '明天', '01-02 周六', '01-03 周日', '01-04 周一', '01-05 周二', '01-06 周三']);
    expect(days[1].value).toBe('2027-01-01');
  });

  it('offers on today only the times after now', () => {
    const now = new Date(2026, 11, 17, 10, 30);
    const offered = ['09:00', '10:00', '11:00', '12:00'].filter(
      (value) => !slotDisabled({ value, allow: true }, '2026-12-17', now),
    );
    expect(offered).toEqual(['11:00', '12:00']);
    expect(slotDisabled({ value: '09:00', allow: true }, '2026-12-18', now)).toBe(false);
    expect(slotDisabled({ value: '09:00', allow: false }, '2026-12-18', now)).toBe(true);
  });
});

// The appointment page's pure parts: status texts and colours, the day board
// by staff and time, and which bookable times the form offers.
import type { Appointment, Slot } from './api';

export const STATUS_TABS = [
  { value: 0, label: '全部' },
  { value: 1, label: '待确认' },
  { value: 2, label: '已确认' },
  { value: 3, label: '已到店' },
  { value: 4, label: '已超时' },
  { value: 5, label: '已取消' },
] as const;

export const STATUS_COLORS: Record<number, string> = {
  1: '#ff7d00',
  2: '#00b42a',
  3: '#0fc6c2',
  4: '#ff5722',
  5: '#86909c',
};

export const UNASSIGNED = '未分配';
const WEEKDAYS = ['日', '一', '二', '三', '四', '五', '六'];
const pad = (n: number) => String(n).padStart(2, '0');
export const dayText = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

// Today and the next six days, as the board's day switch offers them.
export function boardDays(today: Date): { value: string; label: string }[] {
  return Array.from({ length: 7 }, (_, i) => {
    const d = new Date(today.getFullYear(), today.getMonth(), today.getDate() + i);
    const label = i === 0 ? '今天' : i === 1 ? '明天' : `${pad(d.getMonth() + 1)}-${pad(d.getDate())} 周${WEEKDAYS[d.getDay()]}`;
    return { value: dayText(d), label };
  });
}

export interface Board {
  rows: string[];
  columns: string[];
  cell: (row: string, column: string) => Appointment[];
}

const visitTime = (a: Appointment) => a.datetime.slice(11, 16);

export function buildBoard(all: readonly Appointment[], day: string, slots: readonly Slot[]): Board {
  const ofDay = all.filter((a) => a.datetime.startsWith(day));
  const staff = [...new Set(ofDay.filter((a) => a.staff_name).map((a) => a.staff_name))].sort();
  const rows = ofDay.some((a) => !a.staff_name) ? [...staff, UNASSIGNED] : staff;
  const columns = slots.length
    ? [...new Set(slots.map((s) => s.value))].sort()
    : [...new Set(ofDay.map(visitTime))].sort();
  return {
    rows,
    columns,
    cell: (row, column) =>
      ofDay.filter((a) => (row === UNASSIGNED ? !a.staff_name : a.staff_name === row) && visitTime(a) === column),
  };
}

// A slot is offered when it is bookable and, on today, starts later than now.
export function slotDisabled(slot: Slot, day: string, now: Date): boolean {
  if (!slot.allow) return true;
  if (day !== dayText(now)) return false;
  const [h, m] = slot.value.split('-')[0].split(':').map(Number);
  return h * 60 + m <= now.getHours() * 60 + now.getMinutes();
}

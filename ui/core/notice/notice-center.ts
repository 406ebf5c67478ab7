// The header's side of notifications: the unread count polled every 10
// seconds, and pop-ups of what is new, shown by the leading window only.
import type { Notice } from './api';

export const POLL_MS = 10_000;
const MOST_POPPED = 3;
const MOST_ASKED = 5;

export interface NoticeCenterDeps {
  fetchCount: () => Promise<number>;
  fetchUnread: (pageSize: number) => Promise<Notice[]>;
  isLeader: () => boolean;
  playChime: () => void;
  show: (notice: Notice) => void;
}

export class NoticeCenter {
  count = 0;
  private lastCount: number | null = null;
  private readonly popped = new Set<number>();

  constructor(private readonly deps: NoticeCenterDeps) {}

  async poll(): Promise<number> {
    let count: number;
    try {
      count = await this.deps.fetchCount();
    } catch {
      this.count = 0;
      return 0;
    }
    const before = this.lastCount;
    this.lastCount = count;
    this.count = count;
    if (before !== null && count > before && this.deps.isLeader()) await this.popUp(count - before);
    return count;
  }

  // Lowers the count after one was read here, never below 0.
  markedOneRead(): void {
    this.count = Math.max(0, this.count - 1);
    if (this.lastCount !== null) this.lastCount = Math.max(0, this.lastCount - 1);
  }

  markedAllRead(): void {
    this.count = 0;
    this.lastCount = 0;
  }

  private async popUp(fresh: number): Promise<void> {
    let list: Notice[];
    try {
      list = await this.deps.fetchUnread(Math.min(fresh, MOST_ASKED));
    } catch {
      return;
    }
    const shown = list.filter((n) => !this.popped.has(n.id)).slice(0, MOST_POPPED);
    if (shown.length === 0) return;
    this.deps.playChime();
    for (const n of shown) {
      this.popped.add(n.id);
      this.deps.show(n);
    }
  }
}

// "MM-DD HH:mm" of a "YYYY-MM-DD HH:mm:ss" time, as the bell's panel shows it.
export const panelTime = (createdAt: string) => createdAt.slice(5, 16);

// The notification page's time: "今天 HH:mm", "昨天 HH:mm", else the date and
// time; a text that cannot be read shows as it came.
export function pageTime(createdAt: string, now: Date = new Date()): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})/.exec(createdAt);
  if (!m) return createdAt;
  const [, y, mo, d, h, mi] = m;
  const day = new Date(Number(y), Number(mo) - 1, Number(d));
  if (Number.isNaN(day.getTime())) return createdAt;
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const diff = Math.round((today.getTime() - day.getTime()) / 86_400_000);
  if (diff === 0) return `今天 ${h}:${mi}`;
  if (diff === 1) return `昨天 ${h}:${mi}`;
  return `${y}-${mo}-${d} ${h}:${mi}`;
}

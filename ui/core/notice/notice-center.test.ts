// What the header pops up as the unread count moves, and the time texts.
import { describe, expect, it, vi } from 'vitest';
import type { Notice } from './api';
import { NoticeCenter, pageTime, panelTime } from './notice-center';

const notice = (id: number): Notice => ({
  id,
  title: `通知${id}`,
  content: '',
  type_name: '预约',
  created_at: '2026-12-17 10:00:00',
  is_read: false,
  read_at: '',
});

function center(counts: number[], unread: Notice[], leader = true) {
  const asked: number[] = [];
  const shown: number[] = [];
  const playChime = vi.fn();
  const c = new NoticeCenter({
    fetchCount: async () => {
      const next = counts.shift();
      if (next === undefined) throw new Error('offline');
      return next;
    },
    fetchUnread: async (size) => {
      asked.push(size);
      return unread.slice(0, size);
    },
    isLeader: () => leader,
    playChime,
    show: (n) => shown.push(n.id),
  });
  return { c, asked, shown, playChime };
}

describe('notice center', () => {
  it('pops up nothing for the first count, then the new ones of a rise, once each', async () => {
    const { c, asked, shown, playChime } = center([2, 5, 6], [notice(9), notice(8), notice(7)]);
    await c.poll();
    expect(shown).toEqual([]);
    await c.poll();
    expect(asked).toEqual([3]);
    expect(shown).toEqual([9, 8, 7]);
    await c.poll(); // one more, but the newest was already shown
    expect(shown).toEqual([9, 8, 7]);
    expect(playChime).toHaveBeenCalledTimes(1);
  });

  it('asks for at most five and shows at most three', async () => {
    const many = [1, 2, 3, 4, 5, 6].map(notice);
    const { c, asked, shown } = center([0, 9], many);
    await c.poll();
    await c.poll();
    expect(asked).toEqual([5]);
    expect(shown).toHaveLength(3);
  });

  it('stays quiet when the count falls, when another window leads, and shows 0 when offline', async () => {
    const falling = center([5, 2], [notice(1)]);
    await falling.c.poll();
    await falling.c.poll();
    expect(falling.shown).toEqual([]);
    const follower = center([1, 4], [notice(1)], false);
    await follower.c.poll();
    await follower.c.poll();
    expect(follower.shown).toEqual([]);
    expect(follower.c.count).toBe(4);
    const offline = center([3], []);
    await offline.c.poll();
    await offline.c.poll();
    expect(offline.c.count).toBe(0);
  });

  it('reads times for the panel and the page', () => {
    const now = new Date(2026, 11, 17, 15, 0);
    expect(panelTime('2026-12-17 09:05:33')).toBe('12-17 09:05');
    expect(pageTime('2026-12-17 09:05:33', now)).toBe('今天 09:05');
    expect(pageTime('2026-12-16 23:59:00', now)).toBe('昨天 23:59');
    expect(pageTime('2026-01-01 08:00:00', now)).toBe('2026-01-01 08:00');
    expect(pageTime('刚刚', now)).toBe('刚刚');
  });
});

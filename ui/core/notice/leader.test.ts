// Two windows sharing one local storage elect one leader, hand the lead to
// the window brought forward, and replace a leader that closes or crashes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHECK_MS, FRESH_MS, HEARTBEAT_MS, LEADER_KEY, LeaderElection, makeWindowId } from './leader';

// A storage shared by several windows: a write by one reaches the others as
// a storage event, as browsers do.
function sharedStorage() {
  const items = new Map<string, string>();
  const windows: { id: string; election: LeaderElection }[] = [];
  const tell = (from: string, key: string, value: string | null) => {
    for (const w of windows) if (w.id !== from) w.election.onStorage(key, value);
  };
  const storageFor = (id: string) => ({
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => {
      items.set(k, v);
      tell(id, k, v);
    },
    removeItem: (k: string) => {
      items.delete(k);
      tell(id, k, null);
    },
  });
  function open(id: string, visible: { value: boolean }) {
    const election = new LeaderElection(id, {
      storage: storageFor(id),
      now: () => Date.now(),
      visible: () => visible.value,
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
    });
    windows.push({ id, election });
    return election;
  }
  return { items, open, crash: (id: string) => windows.splice(windows.findIndex((w) => w.id === id), 1) };
}

describe('leader election', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_800_000_000_000 }));
  afterEach(() => vi.useRealTimers());

  it('lets exactly one of two visible windows lead', () => {
    const shared = sharedStorage();
    const a = shared.open('a', { value: true });
    const b = shared.open('b', { value: true });
    a.start();
    b.start();
    vi.advanceTimersByTime(CHECK_MS * 3);
    expect([a.leading, b.leading]).toEqual([true, false]);
    expect(JSON.parse(shared.items.get(LEADER_KEY)!).id).toBe('a');
  });

  it('hands the lead to the window brought forward, and the old leader steps down', () => {
    const shared = sharedStorage();
    const a = shared.open('a', { value: true });
    const bVisible = { value: false };
    const b = shared.open('b', bVisible);
    a.start();
    b.start();
    bVisible.value = true;
    b.onShown();
    expect(b.leading).toBe(true);
    expect(a.leading).toBe(false);
    vi.advanceTimersByTime(HEARTBEAT_MS * 2);
    expect([a.leading, b.leading]).toEqual([false, true]);
  });

  it('gives the lead to a visible window when the leader closes', () => {
    const shared = sharedStorage();
    const a = shared.open('a', { value: true });
    const b = shared.open('b', { value: true });
    a.start();
    b.start();
    a.stop();
    expect(shared.items.has(LEADER_KEY)).toBe(true);
    expect(b.leading).toBe(true);
  });

  it('replaces a crashed leader once its record is stale', () => {
    const shared = sharedStorage();
    const a = shared.open('a', { value: true });
    const b = shared.open('b', { value: true });
    a.start();
    b.start();
    shared.crash('a');
    vi.clearAllTimers(); // the crashed window's heartbeat dies with it
    b.start();
    vi.advanceTimersByTime(FRESH_MS - CHECK_MS);
    expect(b.leading).toBe(false);
    vi.advanceTimersByTime(CHECK_MS * 2);
    expect(b.leading).toBe(true);
  });

  it('leads alone when there is no storage, and a hidden window does not claim', () => {
    const lone = new LeaderElection('x', {
      storage: null,
      now: () => Date.now(),
      visible: () => true,
      setInterval: () => 0,
      clearInterval: () => {},
    });
    lone.start();
    expect(lone.leading).toBe(true);
    const shared = sharedStorage();
    const hidden = shared.open('h', { value: false });
    hidden.start();
    vi.advanceTimersByTime(CHECK_MS * 2);
    expect(hidden.leading).toBe(false);
  });

  it('makes window ids of base-36 time, a hyphen and six random characters', () => {
    expect(makeWindowId(36 ** 3, () => 0.5)).toBe('1000-iiiiii');
  });
});

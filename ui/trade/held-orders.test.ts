import { afterEach, describe, expect, test } from 'vitest';
import { createHeldOrderList, HELD_ORDERS_KEY, readHeldOrders, type HeldOrderList } from './held-orders';

// Two windows of the program: one storage, each with its own event target.
// Browsers tell the other windows (never the writer) through a storage event.
function twoWindows() {
  localStorage.clear();
  const winA = new EventTarget();
  const winB = new EventTarget();
  const a = createHeldOrderList(localStorage, winA);
  const b = createHeldOrderList(localStorage, winB);
  const notify = (target: EventTarget) => target.dispatchEvent(new StorageEvent('storage', { key: HELD_ORDERS_KEY }));
  return { a, b, notifyA: () => notify(winA), notifyB: () => notify(winB) };
}

let lists: HeldOrderList[] = [];
afterEach(() => lists.forEach((l) => l.dispose()));

describe('held checkouts', () => {
  test('an entry parked in one window shows in the other after its storage event', () => {
    const { a, b, notifyA, notifyB } = twoWindows();
    lists = [a, b];
    const entry = a.save('QuickOrder', '已选 2 个项目', '18.5', { products: [] });
    expect(entry.pageTitle).toBe('项目消费');
    expect(entry.amount).toBe(18.5);
    expect(entry.id).toMatch(/^\d+-[0-9a-z]{1,6}$/);
    expect(b.count.value).toBe(0);
    notifyB();
    expect(b.orders.value.map((o) => o.id)).toEqual([entry.id]);

    b.remove(entry.id);
    expect(a.count.value).toBe(1);
    notifyA();
    expect(a.count.value).toBe(0);
  });

  test('newest first; take finds by id; amounts that are not numbers become 0; unknown pages keep their name', () => {
    const { a } = twoWindows();
    lists = [a];
    const first = a.save('QuickOrder', 's1', 1, {});
    const second = a.save('Other', 's2', 'abc', {});
    expect(a.orders.value.map((o) => o.id)).toEqual([second.id, first.id]);
    expect(second.amount).toBe(0);
    expect(second.pageTitle).toBe('Other');
    expect(a.take(first.id)).toEqual(first);
    expect(a.take('nope')).toBeUndefined();
    expect(readHeldOrders(localStorage)).toHaveLength(2);
  });

  test.each([
    ['missing key', null],
    ['unreadable JSON', '{oops'],
    ['a value that is not a list', '{"id":1}'],
  ])('%s reads as an empty list', (_name, stored) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(HELD_ORDERS_KEY, stored);
    expect(readHeldOrders(localStorage)).toEqual([]);
  });

  test('a failed write keeps the list on screen', () => {
    const failing = { getItem: () => null, setItem: () => { throw new Error('full'); } } as unknown as Storage;
    const list = createHeldOrderList(failing, new EventTarget());
    lists = [list];
    list.save('QuickOrder', 's', 0, {});
    expect(list.count.value).toBe(1);
  });
});

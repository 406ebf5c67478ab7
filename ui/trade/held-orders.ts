// Parked checkouts, kept in local storage so that they outlive the screen,
// the window and a restart, and shared with the program's other windows.
import { computed, ref, type ComputedRef, type Ref } from 'vue';
import type { HeldOrder } from './types';

export const HELD_ORDERS_KEY = 'tolvane-trade-pending-orders';

export const PAGE_TITLES: Record<string, string> = {
  QuickOrder: '项目消费',
  QuickAmount: '快捷收款',
  UseCard: '扣卡结账',
  ApplyCard: '充值办卡',
};

export interface HeldOrderList {
  orders: Ref<HeldOrder[]>;
  count: ComputedRef<number>;
  save(page: string, summary: string, amount: unknown, data: Record<string, unknown>): HeldOrder;
  take(id: string): HeldOrder | undefined;
  remove(id: string): void;
  dispose(): void;
}

export function readHeldOrders(storage: Storage): HeldOrder[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(HELD_ORDERS_KEY) ?? '[]');
    return Array.isArray(parsed) ? (parsed as HeldOrder[]) : [];
  } catch {
    return [];
  }
}

function newHeldId(now: number): string {
  return `${now}-${Math.random().toString(36).slice(2, 8)}`;
}

export function createHeldOrderList(storage: Storage, events: EventTarget): HeldOrderList {
  const orders = ref<HeldOrder[]>(readHeldOrders(storage));

  const write = () => {
    try {
      storage.setItem(HELD_ORDERS_KEY, JSON.stringify(orders.value));
    } catch {
      // A full or locked storage loses the write; the list on screen stays.
    }
  };

  // Another window wrote the key (or cleared the storage): read it again.
  const onStorage = (e: Event) => {
    const key = (e as StorageEvent).key;
    if (key === HELD_ORDERS_KEY || key === null) orders.value = readHeldOrders(storage);
  };
  events.addEventListener('storage', onStorage);

  return {
    orders,
    count: computed(() => orders.value.length),
    save(page, summary, amount, data) {
      const now = Date.now();
      const n = Number(amount);
      const entry: HeldOrder = {
        id: newHeldId(now),
        page,
        pageTitle: PAGE_TITLES[page] ?? page,
        createdAt: now,
        summary,
        amount: Number.isFinite(n) ? n : 0,
        data,
      };
      orders.value = [entry, ...orders.value];
      write();
      return entry;
    },
    take: (id) => orders.value.find((o) => o.id === id),
    remove(id) {
      orders.value = orders.value.filter((o) => o.id !== id);
      write();
    },
    dispose: () => events.removeEventListener('storage', onStorage),
  };
}

let shared: HeldOrderList | null = null;

// One list per program window.
export function useHeldOrders(): HeldOrderList {
  shared ??= createHeldOrderList(window.localStorage, window);
  return shared;
}

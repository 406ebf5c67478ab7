// A list a form needs from the store service (grades, categories): loaded the
// first time it is asked for, and again on the next ask after a failed load.
import { ref, type Ref } from 'vue';
import type { Envelope } from '@/core/http/client';

export function listLoadedOnce<T>(fetch: () => Promise<Envelope<T[] | null | undefined>>) {
  const items = ref<T[]>([]) as Ref<T[]>;
  let asked = false;
  async function load(): Promise<void> {
    if (asked) return;
    asked = true;
    try {
      const res = await fetch();
      items.value = Array.isArray(res.data) ? res.data : [];
    } catch {
      asked = false;
    }
  }
  return { items, load };
}

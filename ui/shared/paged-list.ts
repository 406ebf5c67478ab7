// The state of a paged list screen: its rows, the pager and the loading
// mark. `fetch` asks for one page with the screen's own search fields; the
// kit keeps the page in range and drops answers a newer load has overtaken.
import { reactive, ref, shallowRef, type Ref } from 'vue';
import type { Envelope, PageData } from '@/core/http/client';

export interface PageRequest {
  page: number;
  pageSize: number;
}

export interface PagedListOptions<Row> {
  fetch: (page: PageRequest) => Promise<Envelope<PageData<Row>>>;
  pageSize?: number;
  // The pager takes the page and page size the answer names (`page`,
  // `perPage`; 1 and the default size when it names none).
  followAnswer?: boolean;
}

export interface Pager {
  current: number;
  pageSize: number;
  total: number;
  // The service stopped counting at `total`: there are more matches.
  more: boolean;
}

export interface PagedList<Row> {
  rows: Ref<Row[]>;
  loading: Ref<boolean>;
  pager: Pager;
  load(): Promise<void>;
  search(): Promise<void>;
  changePage(page: number): Promise<void>;
  changePageSize(size: number): Promise<void>;
}

export const DEFAULT_PAGE_SIZE = 10;

export function usePagedList<Row>(options: PagedListOptions<Row>): PagedList<Row> {
  const rows = shallowRef<Row[]>([]) as Ref<Row[]>;
  const loading = ref(false);
  const pager = reactive<Pager>({ current: 1, pageSize: options.pageSize ?? DEFAULT_PAGE_SIZE, total: 0, more: false });
  let latest = 0;

  async function load(): Promise<void> {
    const ticket = ++latest;
    loading.value = true;
    try {
      const res = await options.fetch({ page: pager.current, pageSize: pager.pageSize });
      if (ticket !== latest) return;
      const list = Array.isArray(res.data?.list) ? res.data.list : [];
      const total = Number(res.data?.total) || 0;
      // The last row of the last page went away (a delete, another window):
      // show the last page there is rather than an empty one the pager does
      // not offer.
      if (list.length === 0 && pager.current > 1 && total > 0) {
        pager.current = Math.max(1, Math.ceil(total / pager.pageSize));
        await load();
        return;
      }
      rows.value = list;
      pager.total = total;
      pager.more = res.data?.total_more === true;
      if (options.followAnswer) {
        const named = res.data as { page?: unknown; perPage?: unknown } | null;
        pager.current = Number(named?.page) || 1;
        pager.pageSize = Number(named?.perPage) || DEFAULT_PAGE_SIZE;
      }
    } catch {
      // The client has shown the failure; the rows stay as they were.
    } finally {
      if (ticket === latest) loading.value = false;
    }
  }

  return {
    rows,
    loading,
    pager,
    load,
    search() {
      pager.current = 1;
      return load();
    },
    changePage(page) {
      pager.current = page;
      return load();
    },
    changePageSize(size) {
      pager.pageSize = size;
      pager.current = 1;
      return load();
    },
  };
}

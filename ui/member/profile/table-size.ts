// The profile's paged tables follow the window: their height and the rows a
// page holds are recomputed on every resize. A new page size reloads page 1.
// A tab shows its first page as it opens, and a row's change reloads the
// page once the service took it.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue';
import { tableHeight, tablePageSize } from '../profile-rules';
import { usePagedList, type PagedList, type PageRequest } from '@/shared/paged-list';
import { sendChange } from '@/shared/send-change';
import type { Envelope, PageData } from '@/core/http/client';

export function useProfileList<Row>(
  fetch: (page: PageRequest) => Promise<Envelope<PageData<Row>>>,
  pointsTab = false,
): { list: PagedList<Row>; height: Ref<number>; change: (send: () => Promise<unknown>) => Promise<void> } {
  const height = ref(tableHeight(window.innerHeight, pointsTab));
  const list = usePagedList<Row>({ fetch, pageSize: tablePageSize(window.innerHeight, pointsTab) });
  function onResize() {
    height.value = tableHeight(window.innerHeight, pointsTab);
    const size = tablePageSize(window.innerHeight, pointsTab);
    if (size !== list.pager.pageSize) {
      list.pager.current = 1;
      void list.changePageSize(size);
    }
  }
  async function change(send: () => Promise<unknown>) {
    if (await sendChange(send)) void list.load();
  }
  onMounted(() => window.addEventListener('resize', onResize));
  onBeforeUnmount(() => window.removeEventListener('resize', onResize));
  void list.load();
  return { list, height, change };
}

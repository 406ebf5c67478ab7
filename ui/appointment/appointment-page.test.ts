import { describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { Message } from '@arco-design/web-vue';
import { useUserStore } from '@/core/store/user';
import { perm } from '@/core/perm-directive';
import { fakeService, ok } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import AppointmentPage from './pages/Appointment.vue';

const { keep } = mountPerTest();

const row = (id: number, status: number) => ({
  id,
  no: `A${id}`,
  name: '韩梅梅',
  mobile: '139',
  product_name: '洗剪吹',
  staff_name: '',
  datetime: '2027-01-02 10:00:00',
  created_at: '2027-01-01 09:00:00',
  status,
  status_name: `s${status}`,
  remark: '',
});

async function openPage(address: string) {
  vi.spyOn(Message, 'success').mockImplementation((() => undefined) as never);
  const service = fakeService({
    'POST /api/store/appointment/list': () => ok({ list: [row(9, 1), row(10, 2)], total: 2 }),
    'POST /api/store/appointment/setStatus': () => ok(null),
  });
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions: ['*'] });
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ name: 'Appointment', path: '/appointment', component: AppointmentPage }],
  });
  await router.push(address);
  await router.isReady();
  keep(mount(AppointmentPage, { attachTo: document.body, global: { plugins: [pinia, router], directives: { perm } } }));
  await flushPromises();
  const lists = () => service.calls.filter((c) => c.path.endsWith('/appointment/list')).map((c) => c.body);
  return { service, router, lists };
}

const link = (text: string) => [...document.querySelectorAll('.arco-link')].find((a) => a.textContent?.trim() === text) as HTMLElement;

describe('appointment page', () => {
  it('singles out the appointment a notification names, until "查看全部预约"', async () => {
    const { router, lists } = await openPage('/appointment?id=9');
    expect(lists()).toEqual([expect.objectContaining({ id: 9, page: 1, pageSize: 10 })]);
    expect(document.querySelector('.singled-bar')?.textContent).toContain('#A9');
    expect(document.querySelectorAll('.singled-row')).not.toHaveLength(0);
    link('查看全部预约').click();
    await flushPromises();
    expect(lists().at(-1)).toMatchObject({ id: 0, page: 1 });
    expect(router.currentRoute.value.query.id).toBeUndefined();
  });

  it.each([
    ['确认预约', 9, 2],
    ['确认到店', 10, 3],
  ])('"%s" moves appointment %i to status %i and lists the page again', async (action, id, next) => {
    const { service, lists } = await openPage('/appointment');
    expect(document.querySelectorAll('tbody .arco-table-tr')).toHaveLength(2);
    expect([...document.querySelectorAll('tbody .arco-tag')].map((t) => t.textContent?.trim())).toEqual(['s1', 's2']);
    link(action).click();
    await flushPromises();
    expect(service.calls.filter((c) => c.path.endsWith('/setStatus')).map((c) => c.body)).toEqual([{ id, status: next }]);
    expect(lists()).toHaveLength(2);
  });
});

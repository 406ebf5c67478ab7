// Mounts a counter screen as the program does: signed in with every key, a
// router and the permission mark, attached to the document.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';

export async function mountScreen(component: unknown): Promise<VueWrapper> {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions: ['*'] });
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { template: '<div />' } }] });
  const wrapper = mount(component as never, { attachTo: document.body, global: { plugins: [pinia, router], directives: { perm } } });
  await flushPromises();
  return wrapper;
}

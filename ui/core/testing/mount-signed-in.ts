// Mounts a screen for a signed-in user holding `permissions`, attached to
// the document so its dialogs render where tests can find them.
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { perm } from '@/core/perm-directive';
import { useUserStore } from '@/core/store/user';

export function mountSignedIn(component: unknown, permissions: string[], props: Record<string, unknown> = {}) {
  const pinia = createPinia();
  setActivePinia(pinia);
  useUserStore().setInfo({ name: 'u', permissions });
  return mount(component as never, {
    props: props as never,
    attachTo: document.body,
    global: { plugins: [pinia], directives: { perm } },
  });
}

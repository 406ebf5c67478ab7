import { describe, expect, it } from 'vitest';
import { defineComponent, nextTick, ref } from 'vue';
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { perm } from './perm-directive';
import { useUserStore } from './store/user';

describe('v-perm', () => {
  it('hides without the keys, restores the former display, follows changes', async () => {
    const pinia = createPinia();
    setActivePinia(pinia);
    const keys = ref<string | string[]>('member:detail');
    const Comp = defineComponent({
      directives: { perm },
      setup: () => ({ keys }),
      template: `<div><button v-perm="keys" style="display: inline-flex">编辑</button></div>`,
    });
    const wrapper = mount(Comp, { global: { plugins: [pinia] } });
    const button = () => wrapper.find('button').element as HTMLElement;
    const user = useUserStore();

    expect(button().style.display).toBe('none');
    user.setInfo({ permissions: ['member:detail'] });
    await nextTick();
    expect(button().style.display).toBe('inline-flex');

    keys.value = ['stock:in', 'stock:out'];
    await nextTick();
    expect(button().style.display).toBe('none');
    user.setInfo({ permissions: ['stock:out'] });
    await nextTick();
    expect(button().style.display).toBe('inline-flex');
    user.setInfo({ permissions: ['*'] });
    await nextTick();
    expect(button().style.display).toBe('inline-flex');
    user.resetInfo();
    await nextTick();
    expect(button().style.display).toBe('none');
  });
});

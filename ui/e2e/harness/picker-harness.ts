// Hosts the product picker the way other screens call it, so that the
// end-to-end run can drive it before any of them exists.
import { createApp, defineComponent, h, ref } from 'vue';
import { createPinia } from 'pinia';
import ProductPicker from '@/product/components/ProductPicker.vue';
import type { PickedItem, PickMode } from '@/product/types';
import '@/core/styles/global.css';

const params = new URLSearchParams(window.location.search);
const kind = params.get('kind') ? (Number(params.get('kind')) as 1 | 2) : undefined;
const preset = JSON.parse(params.get('preset') ?? '[]') as { product_id: number; name: string }[];

const Host = defineComponent({
  setup() {
    const picker = ref<InstanceType<typeof ProductPicker>>();
    const picks = ref<PickedItem[] | null>(null);
    const open = (mode: PickMode) => picker.value?.open(picks.value ?? preset, mode);
    return () =>
      h('div', [
        h('button', { id: 'open-multiple', onClick: () => open('multiple') }, 'multiple'),
        h('button', { id: 'open-single', onClick: () => open('single') }, 'single'),
        h('pre', { id: 'picks' }, picks.value ? JSON.stringify(picks.value) : ''),
        h(ProductPicker, { ref: picker, kind, onConfirm: (items: PickedItem[]) => (picks.value = items) }),
      ]);
  },
});

createApp(Host).use(createPinia()).mount('#app');

import { describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory, createRouter } from 'vue-router';
import { useUserStore } from '@/core/store/user';
import { fakeService, ok } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import SmsTab from './tabs/SmsTab.vue';

const { keep } = mountPerTest();

const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLElement;

describe('sms send record', () => {
  it('opens on its first page, pages on, and opens again on the first page', async () => {
    const record = { type_name: '消费通知', mobile: '13800001111', signature: '【店】', content: '消费 10 元', created_at: '2026-12-17 10:00:00' };
    const service = fakeService({
      'POST /api/store/sms-order/packages': () => ok([]),
      'POST /api/store/setting/sms/detail': () => ok({ balance: 5, consume_switch: false }),
      'GET /api/store/setting/sms/record': () => ok({ list: [record], total: 25 }),
    });
    const pinia = createPinia();
    setActivePinia(pinia);
    useUserStore().setInfo({ name: 'u', permissions: ['*'] });
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: SmsTab }] });
    keep(mount(SmsTab, { attachTo: document.body, global: { plugins: [pinia, router] } }));
    await flushPromises();
    const asked = () => service.calls.filter((c) => c.path.endsWith('/sms/record')).map((c) => c.query);
    button('发送记录').click();
    await flushPromises();
    expect(document.querySelector('.sms-records tbody')?.textContent).toContain('【店】 消费 10 元');
    ([...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '2') as HTMLElement).click();
    await flushPromises();
    button('发送记录').click();
    await flushPromises();
    expect(asked()).toEqual([
      { current: '1', pageSize: '10' },
      { current: '2', pageSize: '10' },
      { current: '1', pageSize: '10' },
    ]);
  });
});

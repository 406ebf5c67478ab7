import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { fail, fakeService, ok } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import PointsExchange from './profile/PointsExchange.vue';

// The client's own error toast is its tests' business; these count the screen's.
vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

const mounted = mountPerTest();

type Exchange = { member: { id: number }; product_id: number; number: number; booking_key: string };

async function confirm() {
  const button = [...document.querySelectorAll('.exchange-confirm button')].find((b) => b.textContent?.includes('确认兑换'));
  (button as HTMLElement).click();
  await flushPromises();
}

describe('points exchange', () => {
  it('repeats its booking key on a retry and takes a new one for another quantity', async () => {
    const answers = [fail(500, '网络异常'), ok(null), ok(null)];
    const service = fakeService({
      'POST /api/store/product/category/list': () => ok([]),
      'POST /api/store/product/list': () => ok({ list: [{ id: 7, name: '定制水杯', integral: 40 }], total: 1 }),
      'POST /api/store/member/detail': () => ok({ id: 5, integral: 150 }),
      'POST /api/store/deal/exchangeIntegral': () => answers.shift() ?? ok(null),
    });
    const said: string[] = [];
    for (const kind of ['error', 'success'] as const)
      vi.spyOn(Message, kind).mockImplementation(((content: string) => {
        said.push(content);
      }) as never);
    const wrapper = mounted.signedIn(PointsExchange, ['member:list'], { visible: true, memberId: 5 });
    await flushPromises();
    const choose = () => ([...document.querySelectorAll('.exchange-item button')][0] as HTMLElement).click();
    choose();
    await flushPromises();
    await confirm();
    await confirm();
    choose();
    await flushPromises();
    const input = wrapper.findAllComponents({ name: 'InputNumber' }).at(-1);
    (input?.vm as unknown as { $emit(e: string, v: number): void }).$emit('update:modelValue', 3);
    await flushPromises();
    await confirm();

    const sent = service.calls.filter((c) => c.path.endsWith('exchangeIntegral')).map((c) => c.body as Exchange);
    expect(sent.map((b) => [b.member.id, b.product_id, b.number])).toEqual([
      [5, 7, 1],
      [5, 7, 1],
      [5, 7, 3],
    ]);
    expect(sent[0].booking_key).toMatch(/^[0-9a-f]{32}$/);
    expect(sent[1].booking_key).toBe(sent[0].booking_key);
    expect(sent[2].booking_key).not.toBe(sent[0].booking_key);
    expect(said).toEqual(['兑换失败', '兑换成功', '兑换成功']);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { fakeService, ok } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import UseCard from './pages/UseCard.vue';
import MemberSelect from './components/MemberSelect.vue';

const mounted = mountPerTest();

const cards = [
  {
    id: 5,
    name: '十次卡',
    type: 1,
    type_name: '次卡',
    products: [
      { product: { id: 11, name: '洗头', price: '30.00', type: 2 }, current_number: 2, number_type: 1, cost_price: '25' },
      { product: { id: 12, name: '按摩', price: '80.00', type: 2 }, current_number: 0, number_type: 1, cost_price: '60' },
    ],
  },
  { id: 6, name: '五次卡', type: 1, type_name: '次卡', products: [{ product: { id: 13, name: '修眉', price: '10' }, current_number: 5 }] },
];

async function openWith(balance: string, held: unknown[]) {
  const service = fakeService({
    'GET /api/common/config': () => ok({ payment_types: [{ id: 1, name: '现金' }] }),
    'POST /api/store/member/card/list': () => ok(held),
    'POST /api/store/deal/useCard': () => ok({ pay_amount: 0, card_deduct: '30.00', member: { id: 9, balance } }),
    'POST /api/store/product/list': () => ok({ list: [], total: 0 }),
  });
  const wrapper = mounted.signedIn(UseCard, ['trade:usecard']);
  await flushPromises();
  wrapper.findComponent(MemberSelect).vm.$emit('memberSelected', { id: 9, name: '会员甲', mobile: '139', balance, avatar: '' });
  await flushPromises();
  return service;
}

const chooserRows = () => [...document.querySelectorAll('.card-chooser tbody .arco-table-tr')].map((r) => r.textContent ?? '');
function use(row: number) {
  (document.querySelectorAll('.card-chooser tbody .arco-table-tr')[row].querySelector('button') as HTMLElement).click();
}

describe('card redemption screen', () => {
  it('says when the member has neither balance nor cards', async () => {
    const service = await openWith('0.00', []);
    expect(service.calls.find((c) => c.path === '/api/store/member/card/list')?.body).toEqual({ member_id: 9, consume: 1 });
    expect(document.querySelector('.card-chooser')?.textContent).toContain('该会员暂无可用的会员卡');
  });

  it('redeems only items with uses left, and another card empties the cart', async () => {
    const service = await openWith('120', cards);
    expect(chooserRows()[0]).toContain('余额：¥120');
    use(1);
    await flushPromises();
    const warn = vi.spyOn(Message, 'warning').mockImplementation((() => undefined) as never);
    const tiles = () => [...document.querySelectorAll('.card-item')] as HTMLElement[];
    tiles()[1].click();
    await flushPromises();
    expect(warn).toHaveBeenCalledWith('该项目余次不足');
    tiles()[0].click();
    await flushPromises();
    const deals = service.calls.filter((c) => c.path === '/api/store/deal/useCard');
    const last = deals[deals.length - 1].body as { card_id: number; products: { id: number; card_cost_price: number }[] };
    expect(last.card_id).toBe(5);
    expect(last.products.map((p) => [p.id, p.card_cost_price])).toEqual([[11, 25]]);
    expect(document.querySelectorAll('.use-card-table tbody .arco-table-tr')).toHaveLength(1);

    (document.querySelector('.use-card-head button') as HTMLElement).click();
    await flushPromises();
    use(1);
    await flushPromises();
    expect(document.querySelectorAll('.use-card-table tbody .arco-table-tr .cart-number')).toHaveLength(1);
    (document.querySelector('.use-card-head button') as HTMLElement).click();
    await flushPromises();
    use(2);
    await flushPromises();
    expect(document.querySelectorAll('.use-card-table tbody .arco-table-tr .cart-number')).toHaveLength(0);
    expect(document.querySelector('.use-card-title')?.textContent).toBe('五次卡项目');
  });
});

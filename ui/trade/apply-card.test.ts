import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import { mountScreen } from './testing/mount-screen';
import { applyCardFields, autoLine, topUpLine, type AddUsesForm, type TopUpForm } from './apply-card';
import ApplyCard from './pages/ApplyCard.vue';
import MemberBar from './components/MemberBar.vue';

const noUses: AddUsesForm = { price: undefined, products: [] };
const noTopUp: TopUpForm = { amount: undefined, price: undefined };

describe('card sale request', () => {
  it('a top-up of 500 credited for 450 received prices at 450 against 500, with pay_amount 0', () => {
    const form = { amount: 500, price: 450 };
    const line = topUpLine(form);
    expect([line.price, line.original_price, line.total]).toEqual(['450.00', '500.00', '500.00']);
    const fields = applyCardFields('2', [line], form, noUses);
    expect(fields).toMatchObject({ type: '2', amount_form: { amount: 500, price: 450 }, pay_amount: 0 });
  });

  it('mode 1 sends the line price as typed; empty top-up amounts are left out', () => {
    const line = { ...topUpLine({ amount: 1, price: 1 }), id: 8, price: '88.8' as unknown as number };
    const fields = applyCardFields('1', [line], noTopUp, noUses);
    expect(fields).toMatchObject({ type: '1', card_id: 8, pay_amount: '88.8', amount_form: {} });
  });

  it.each([
    ['top-up complete', '2', { amount: 5, price: 4 }, noUses, '快捷充值'],
    ['top-up missing one amount', '2', { amount: 5, price: undefined }, noUses, null],
    ['uses with a service and an amount', '3', noTopUp, { price: 30, products: [{ product_id: 1, name: 'A', number: 2 }] }, '快捷充次'],
    ['uses without a service', '3', noTopUp, { price: 30, products: [] }, null],
    ['mode 1 never', '1', { amount: 5, price: 4 }, noUses, null],
  ] as const)('the 300 ms update: %s', (_n, mode, topUp, uses, name) => {
    expect(autoLine(mode, { ...topUp }, { ...uses, products: [...uses.products] })?.name ?? null).toBe(name);
  });
});

describe('ApplyCard screen', () => {
  const mounted = mountPerTest();
  let deals: FakeRequest[] = [];
  beforeEach(() => {
    deals = [];
    fakeService({
      'GET /api/common/config': () => ok({ payment_types: [{ id: 1, name: '现金' }] }),
      'POST /api/store/card/list': () => ok({ list: [{ id: 4, name: '剪发10次', price: '400.00', type: 1 }], total: 1 }),
      'POST /api/store/member/list': () => ok({ list: [], total: 0 }),
      'POST /api/store/deal/applyCard': (req) => {
        deals.push(req);
        return ok({ pay_amount: '400.00', total_original_price: '400.00', member: { id: 9, name: '顾客', balance: '0.00' }, order_id: 77 });
      },
    });
  });

  async function mountApplyCard(mode = '1') {
    localStorage.setItem('apply-card-type', mode);
    return mounted.keep(await mountScreen(ApplyCard));
  }
  const typeMobile = (w: VueWrapper, mobile: string) => w.findComponent(MemberBar).vm.$emit('change', { name: '', mobile });
  const settle = () => document.querySelector<HTMLButtonElement>('.trade-submit')!.click();

  it('without a member or mobile a chosen card sends nothing and settling asks for a member', async () => {
    const w = await mountApplyCard();
    (document.querySelector('.apply-card-choice') as HTMLElement).click();
    await flushPromises();
    expect(deals).toHaveLength(0);
    expect(document.querySelector('.apply-card-table')?.textContent).toContain('剪发10次');
    settle();
    await flushPromises();
    expect(document.body.textContent).toContain('请选择会员');
    expect(deals).toHaveLength(0);
    typeMobile(w, '13912345678');
    await flushPromises();
    expect(deals.at(-1)?.body).toMatchObject({ type: '1', card_id: 4, pay_amount: '400.00', submit: false });
  });

  it('OK pressed twice sends one commit, closes at once and keeps the mode and forms', async () => {
    const success = vi.spyOn(Message, 'success');
    const w = await mountApplyCard();
    typeMobile(w, '13912345678');
    (document.querySelector('.apply-card-choice') as HTMLElement).click();
    await flushPromises();
    settle();
    await flushPromises();
    const dialog = [...document.querySelectorAll('.arco-modal')].find((m) => m.textContent?.includes('确认收款'))!;
    const ok = dialog.querySelector<HTMLButtonElement>('.arco-modal-footer .arco-btn-primary')!;
    ok.click();
    ok.click();
    await flushPromises();
    expect(deals.filter((d) => (d.body as { submit: boolean }).submit)).toHaveLength(1);
    expect(success).toHaveBeenCalledWith({ content: '会员卡办理成功', closable: true });
    expect(document.querySelector('.apply-card-table')?.textContent).not.toContain('剪发10次');
    expect(localStorage.getItem('apply-card-type')).toBe('1');
  });

  it('typed top-up amounts price 300 ms after the last change; clearing one empties the line', async () => {
    const w = await mountApplyCard('2');
    typeMobile(w, '13912345678');
    vi.useFakeTimers();
    const state = (w.vm as unknown as { $: { setupState: { topUp: TopUpForm } } }).$.setupState;
    state.topUp.amount = 500;
    state.topUp.price = 450;
    await vi.advanceTimersByTimeAsync(299);
    expect(deals).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(deals.at(-1)?.body).toMatchObject({ type: '2', amount_form: { amount: 500, price: 450 }, pay_amount: 0 });
    state.topUp.price = undefined;
    await vi.advanceTimersByTimeAsync(300);
    expect(deals).toHaveLength(1);
    expect(document.querySelector('.trade-due-amount')?.textContent).toContain('0.00');
  });
});

import { describe, expect, it } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { mountPerTest } from '@/core/testing/mount-per-test';
import ConfirmDialog from './components/ConfirmDialog.vue';
import MemberBar from './components/MemberBar.vue';
import TakeDialog from './components/TakeDialog.vue';
import { emptyDealResult, type DealResult, type TradeMember } from './types';

const { signedIn: mountWith } = mountPerTest();

const TYPES = [
  { id: 1, name: '现金' },
  { id: 3, name: '余额支付' },
];
const member: TradeMember = { id: 5, name: '王五', mobile: '13800000000', balance: '20.5' };

async function confirm(result: Partial<DealResult>, extra: Record<string, unknown> = {}, permissions = ['member:phone']) {
  mountWith(ConfirmDialog, permissions, {
    visible: true,
    member,
    result: { ...emptyDealResult(), ...result },
    currencySymbol: '¥',
    totalText: '¥ 80',
    rows: [],
    paymentTypes: TYPES,
    payment: TYPES[0],
    withPoints: true,
    ...extra,
  });
  await flushPromises();
  return document.querySelector('.arco-modal')?.textContent ?? '';
}

describe('confirmation dialog', () => {
  it.each([
    [{ id: 1, name: '现金' }, true],
    [{ id: 3, name: '余额支付' }, false],
  ])('payment %j shows the bookkeeping notice: %s', async (payment, notice) => {
    const text = await confirm({ pay_amount: '10.00' }, { payment });
    expect(text.includes(`当前收款方式只做记账处理。请确认已经通过${payment.name}收到款项后再进行收款操作。`)).toBe(notice);
    expect(text).toContain('选择收款方式');
    expect(text).toContain('当前余额（¥）20.50');
    expect(text).toContain('13800000000');
  });

  it('offers no payment choice when nothing is due, and hides the mobile without member:phone', async () => {
    const text = await confirm({ pay_amount: 0 }, {}, []);
    expect(text).not.toContain('选择收款方式');
    expect(document.querySelectorAll('.confirm-type')).toHaveLength(0);
    expect(text).not.toContain('13800000000');
  });

  it.each([
    ['switch off: offer only', { max_deduct_integral: 500, max_deduct_amount: '5.00' }, false, '积分抵现：可用500积分，最多抵¥5.00', null],
    ['switch on before the answer', { max_deduct_integral: 500, max_deduct_amount: '5.00' }, true, '积分抵现', '¥ 5.00(500积分)'],
    ['points used by the answer', { max_deduct_integral: 500, max_deduct_amount: '5.00', use_integral: 300, integral_deduct: '3.00' }, true, '积分抵现', '¥ 3.00(300积分)'],
  ])('%s', async (_n, figures, on, offer, deductRow) => {
    const text = await confirm({ pay_amount: 5, integral_cash_enabled: true, ...figures }, { useIntegral: on });
    expect(text).toContain(offer);
    const row = [...document.querySelectorAll('.confirm-row')].find((r) => r.textContent?.includes('积分抵扣：'));
    expect(row?.textContent?.replace('积分抵扣：', '') ?? null).toBe(deductRow);
  });

  it('offers no points to a walk-in customer', async () => {
    mountWith(ConfirmDialog, [], {
      visible: true,
      member: { name: '', mobile: '-', balance: 0 },
      result: { ...emptyDealResult(), integral_cash_enabled: true, max_deduct_amount: 5, max_deduct_integral: 500 },
      currencySymbol: '¥',
      totalText: '¥ 0',
      rows: [],
      paymentTypes: [],
      payment: { id: null, name: '' },
      withPoints: true,
    });
    await flushPromises();
    const text = document.querySelector('.arco-modal')?.textContent ?? '';
    expect(text).toContain('散客');
    expect(text).not.toContain('积分抵现');
  });
});

describe('member strip', () => {
  it('a walk-in customer gets the entry fields; a five-digit mobile is refused without an event', async () => {
    const w = mountWith(MemberBar, ['member:phone'], { member: { name: '散客', mobile: '-', balance: 0 } });
    const inputs = w.findAll('input');
    expect(inputs).toHaveLength(2);
    expect((inputs[0].element as HTMLInputElement).value).toBe('');
    await inputs[1].setValue('12345');
    await inputs[1].trigger('blur');
    expect(w.emitted('change')).toBeUndefined();
    await inputs[1].setValue('');
    await inputs[0].setValue(' 路人 ');
    await inputs[0].trigger('blur');
    expect(w.emitted('change')?.[0]).toEqual([{ name: '路人', mobile: '-' }]);
  });

  it('an answer that only changes the balance keeps what is being typed', async () => {
    const w = mountWith(MemberBar, ['member:phone'], { member: { name: '路人', mobile: '-', balance: 0 } });
    const mobile = w.findAll('input')[1];
    await mobile.setValue('1380');
    await w.setProps({ member: { name: '路人', mobile: '-', balance: 0 } } as never);
    expect((mobile.element as HTMLInputElement).value).toBe('1380');
    await w.setProps({ member: { name: '别人', mobile: '-', balance: 0 } } as never);
    expect((w.findAll('input')[0].element as HTMLInputElement).value).toBe('别人');
  });

  it('without member:phone there is no mobile field; a member with an empty name reads 未命名会员', async () => {
    const walkIn = mountWith(MemberBar, [], { member: { name: '', mobile: '-', balance: 0 } });
    expect(walkIn.findAll('input')).toHaveLength(1);
    walkIn.unmount();
    const w = mountWith(MemberBar, [], { member: { id: 1, name: '', mobile: '13800000000', balance: '8' } });
    expect(w.text()).toContain('未命名会员');
    expect(w.text()).not.toContain('13800000000');
    expect(w.text()).toContain('当前余额');
    expect(w.text()).toContain('切换');
  });
});

describe('counter dialogs', () => {
  it('build their content on first open', async () => {
    const w = mountWith(TakeDialog, [], {});
    await flushPromises();
    expect(document.body.textContent).not.toContain('暂无挂单');
    (w.vm as unknown as { open: () => void }).open();
    await flushPromises();
    expect(document.querySelector('.arco-modal')?.textContent).toContain('暂无挂单');
  });

  it('keep their content once closed', async () => {
    const w = mountWith(ConfirmDialog, [], {
      visible: false,
      member,
      result: emptyDealResult(),
      currencySymbol: '¥',
      totalText: '¥ 0',
      rows: [],
      paymentTypes: TYPES,
      payment: TYPES[0],
    });
    await flushPromises();
    expect(document.querySelector('.confirm-body')).toBeNull();
    await w.setProps({ visible: true });
    await flushPromises();
    expect(document.querySelector('.confirm-body')).not.toBeNull();
    await w.setProps({ visible: false });
    await flushPromises();
    expect(document.querySelector('.confirm-body')).not.toBeNull();
  });
});

import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { fail, fakeService, ok, type FakeHandler } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import CouponPage from './pages/Coupon.vue';

const row = (patch: Record<string, unknown>) => ({
  id: 1, name: '满百减二十', type: 2, value: '20', min_amount: '100', max_discount: '0', scope_type: 1, product_ids: [],
  valid_type: 1, valid_days: 7, start_at: null, end_at: null, per_limit: 1, total_count: 0, issued_count: 0, status: 1,
  remark: '', type_text: '抵扣券', value_text: '20元', threshold_text: '满100元可用', scope_text: '全部项目可用',
  validity_text: '领取后7天有效', received_count: 0, used_count_real: 0, ...patch,
});

const mounted = mountPerTest();

function mountCoupons(routes: Record<string, FakeHandler>) {
  const svc = fakeService({
    'POST /api/store/marketing/coupon/stats': () => ok({ online_count: 1, trend: [] }),
    'POST /api/store/marketing/coupon/switchDetail': () => fail(500, '服务异常'),
    'POST /api/store/product/list': () => ok({ list: [], total: 0 }),
    ...routes,
  });
  mounted.signedIn(CouponPage, ['*']);
  return svc;
}

const button = (text: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
// An entry of the row menu that is open now (closed menus stay in the page, hidden).
const option = (text: string) =>
  [...document.querySelectorAll('.arco-dropdown-option')].find(
    (o) => o.textContent?.trim() === text && !(o.closest('.arco-trigger-popup') as HTMLElement | null)?.style.display.includes('none'),
  ) as HTMLElement;

describe('coupon screen', () => {
  it.each([
    ['went through', '是', true, 2],
    ['failed', '否', false, 1],
  ])('a toggle that %s shows %s', async (_name, shown, goesThrough, listLoads) => {
    let status = 0;
    const svc = mountCoupons({
      'POST /api/store/marketing/coupon/list': () => ok({ list: [row({ status })], total: 1 }),
      'POST /api/store/marketing/coupon/toggle': (req) => {
        if (!goesThrough) return fail(400, '优惠券不存在');
        status = (req.body as { status: number }).status;
        return ok();
      },
    });
    await flushPromises();
    // A switch that cannot be read shows the feature as on.
    expect(document.querySelector('.coupon-switch')?.classList.contains('arco-switch-checked')).toBe(true);
    (document.querySelector('.row-toggle') as HTMLElement).click();
    await flushPromises();
    expect(svc.calls.find((c) => c.path.endsWith('/toggle'))?.body).toEqual({ id: 1, status: 1 });
    expect(document.querySelector('tbody')?.textContent).toContain(shown);
    expect(svc.paths().filter((p) => p.endsWith('/coupon/list'))).toHaveLength(listLoads);
  });

  it('sends to the whole store with no members, and refuses an off-sale template', async () => {
    const svc = mountCoupons({
      'POST /api/store/marketing/coupon/list': () => ok({ list: [row({ id: 1 }), row({ id: 2, status: 0, received_count: 3 })], total: 2 }),
      'POST /api/store/marketing/coupon/members': () => ok([{ id: 9, name: '', mobile: '13800000009' }]),
      'POST /api/store/marketing/coupon/send': () => ok({ message: '已向 4 位会员发放 4 张' }),
    });
    await flushPromises();
    const menus = document.querySelectorAll('.row-menu');
    (menus[1] as HTMLElement).click();
    await flushPromises();
    expect(option('删除').classList.contains('arco-dropdown-option-disabled')).toBe(true);
    option('派券').click();
    await flushPromises();
    expect(document.querySelector('.coupon-send')).toBeNull();
    expect(svc.paths()).not.toContain('POST /api/store/marketing/coupon/members');

    (menus[0] as HTMLElement).click();
    await flushPromises();
    option('派券').click();
    // The dialog loads on first use: its chunk compiles slowly on a busy machine.
    await vi.waitFor(() => expect(svc.calls.find((c) => c.path.endsWith('/members'))?.body).toEqual({ keyword: '' }), {
      timeout: 20000,
    });
    await flushPromises();
    const all = [...document.querySelectorAll('.coupon-send .arco-radio')].find((r) => r.textContent?.includes('全店会员'));
    (all as HTMLElement).click();
    await flushPromises();
    const success = vi.spyOn(Message, 'success');
    button('确认派发').click();
    await flushPromises();
    expect(svc.calls.find((c) => c.path.endsWith('/send'))?.body).toEqual({ id: 1, member_ids: [], to_all: 1, count: 1 });
    expect(success).toHaveBeenCalledWith('已向 4 位会员发放 4 张');
  });
});

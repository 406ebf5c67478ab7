import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import MemberProfile from './components/MemberProfile.vue';
import PointsAdjust from './profile/PointsAdjust.vue';

const { signedIn: mountWith } = mountPerTest();

const member = (id: number, name: string) => ({ id, name, avatar: '', integral: id * 10, balance: '0.00', gender: '1' });

describe('member profile', () => {
  it('shows the latest opening even when the earlier answer comes last', async () => {
    const pending: Record<number, (v: unknown) => void> = {};
    fakeService({
      'POST /api/store/member/detail': (req: FakeRequest) =>
        new Promise((resolve) => {
          const id = (req.body as { id: number }).id;
          pending[id] = () => resolve(ok(member(id, id === 1 ? '甲' : '乙')));
        }),
      'POST /api/store/member/qrcode': () => ok(''),
    });
    const w = mountWith(MemberProfile, ['member:list'], { visible: true, memberId: 1, member: { name: '甲' } });
    await flushPromises();
    await w.setProps({ memberId: 2, member: { name: '乙' } } as never);
    await flushPromises();
    pending[2]({});
    await flushPromises();
    pending[1]({});
    await flushPromises();
    const head = document.querySelector('.profile-title')?.textContent ?? '';
    expect(head).toContain('乙');
    expect(head).toContain('积分：20');
  });

  it('lists the stored balance and the held cards on their tab', async () => {
    fakeService({
      'POST /api/store/member/detail': () => ok({ ...member(3, '丙'), balance: '120.00' }),
      'POST /api/store/member/qrcode': () => ok(''),
      'POST /api/store/member/card/list': () =>
        ok([{ id: 9, name: '十次卡', type: 1, type_name: '次卡', valid: 1, finished: 0, valid_type: 2, valid_time: '2027-02-01', products: [{ product: { name: '洗头' }, current_number: 8 }] }]),
    });
    mountWith(MemberProfile, ['member:list'], { visible: true, memberId: 3 });
    await flushPromises();
    const tabs = [...document.querySelectorAll('.arco-tabs-tab')];
    (tabs.find((t) => t.textContent?.includes('卡项余额')) as HTMLElement).click();
    await flushPromises();
    const rows = [...document.querySelectorAll('.profile-cards tbody .arco-table-tr')].map((r) => r.textContent);
    expect(rows).toHaveLength(2);
    expect(rows[0]).toContain('储值余额');
    expect(rows[0]).toContain('120.00');
    expect(rows[1]).toContain('洗头 x 8次');
    expect(rows[1]).toContain('2027-02-01');
  });

  it("lists the member's appointments with the actions their status allows", async () => {
    const appointment = (id: number, status: number) => ({ id, name: '丁', mobile: '139', product_name: '洗剪吹', datetime: '2027-01-02 10:00:00', status, status_name: `s${status}`, remark: '' });
    const service = fakeService({
      'POST /api/store/member/detail': () => ok(member(5, '丁')),
      'POST /api/store/member/qrcode': () => ok(''),
      'POST /api/store/appointment/list': () => ok({ list: [appointment(1, 1), appointment(2, 3), appointment(3, 5)], total: 3 }),
      'POST /api/store/appointment/setStatus': () => ok(null),
    });
    // The tab's code loads on first use; loaded here, the tab finds it ready.
    await import('./profile/ProfileAppointments.vue');
    mountWith(MemberProfile, ['member:list'], { visible: true, memberId: 5 });
    await flushPromises();
    const tabs = [...document.querySelectorAll('.arco-tabs-tab')];
    (tabs.find((t) => t.textContent?.includes('预约记录')) as HTMLElement).click();
    await vi.waitFor(() => expect(document.querySelectorAll('.member-profile tbody .arco-table-tr')).toHaveLength(3));
    const rows = [...document.querySelectorAll('.member-profile tbody .arco-table-tr')];
    const actions = rows.map((r) => [...r.querySelectorAll('.arco-link')].map((a) => a.textContent?.trim()));
    expect(actions).toEqual([['确认', '取消'], ['取消'], ['删除']]);
    expect(rows.map((r) => r.querySelector('.arco-tag')?.textContent?.trim())).toEqual(['s1', 's3', 's5']);
    expect(rows[0].textContent).toContain('2027-01-02 10:00');
    expect(rows[0].textContent).not.toContain('10:00:00');
    (rows[0].querySelector('.arco-link') as HTMLElement).click();
    await flushPromises();
    const sent = (path: string) => service.calls.filter((c) => c.path.endsWith(path)).map((c) => c.body);
    expect(sent('setStatus')).toEqual([{ id: 1, status: 2 }]);
    expect(sent('appointment/list')).toHaveLength(2);
    expect(sent('appointment/list')[0]).toMatchObject({ member_id: 5, page: 1 });
  });
});

describe('points adjustment', () => {
  it.each([
    [['member:integral-deduct'], 5, '无增加积分权限', false],
    [['member:integral-add'], undefined, '请输入大于 0 的积分数量', false],
    [['member:integral-add'], 5, '操作成功', true],
  ])('with %j and amount %s it says %s', async (permissions, amount, text, sent) => {
    const service = fakeService({ 'POST /api/store/member/adjust-integral': () => ok(null) });
    const said: string[] = [];
    for (const kind of ['warning', 'success'] as const)
      vi.spyOn(Message, kind).mockImplementation(((content: string) => {
        said.push(content);
      }) as never);
    const w = mountWith(PointsAdjust, permissions, { visible: false, memberId: 4 });
    await w.setProps({ visible: true } as never);
    await flushPromises();
    if (amount) {
      (w.findComponent({ name: 'InputNumber' }).vm as unknown as { $emit(e: string, v: number): void }).$emit(
        'update:modelValue',
        amount,
      );
      await flushPromises();
    }
    const okButton = [...document.querySelectorAll('.arco-modal-footer button')].find((b) => b.textContent?.includes('确定'));
    (okButton as HTMLElement).click();
    await flushPromises();
    expect(said).toEqual([text]);
    const bodies = service.calls.filter((c) => c.path.endsWith('adjust-integral')).map((c) => c.body);
    expect(bodies).toEqual(sent ? [{ member_id: 4, type: 'add', amount: 5, remark: '' }] : []);
  });
});

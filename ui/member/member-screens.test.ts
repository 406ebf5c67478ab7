import { beforeEach, describe, expect, it } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { nextTick } from 'vue';
import { fakeService, ok } from '@/core/testing/fake-service';
import { mountPerTest } from '@/core/testing/mount-per-test';
import MemberPage from './pages/Member.vue';
import MemberForm from './components/MemberForm.vue';
import MemberCardPage from './pages/MemberCard.vue';

const rows = [
  { id: 1, name: '有号会员', mobile: '13800001111', avatar: '', gender: '1', birthday: '', balance: '0.00', products_count: 0, created_at: '2026-01-01 10:00:00' },
  { id: 2, name: '无号会员', mobile: '', avatar: '', gender: '2', birthday: '', balance: '5.00', products_count: 0, created_at: '2026-01-02 10:00:00' },
];

const { signedIn: mountWith } = mountPerTest();
beforeEach(() => setActivePinia(createPinia()));

const visibleLinks = (row: Element) =>
  [...row.querySelectorAll('.arco-link')]
    .filter((a) => (a.closest('[style*="display: none"]') ?? null) === null)
    .map((a) => a.textContent?.trim());

describe('member list', () => {
  it.each([
    [['member:list', 'member:phone', 'member:detail'], '13800001111', ['详情', '编辑', '删除']],
    [['member:list'], '****', ['详情']],
  ])('with %j the phone reads %s and the actions are %j', async (permissions, phone, actions) => {
    fakeService({ 'POST /api/store/member/list': () => ok({ list: rows, total: 2 }) });
    mountWith(MemberPage, permissions);
    await flushPromises();
    const trs = [...document.querySelectorAll('tbody .arco-table-tr')];
    expect(trs).toHaveLength(2);
    expect(trs[0].textContent).toContain(phone);
    expect(trs[1].textContent).toContain('未绑定手机号');
    expect(trs[1].textContent).toContain('余额：¥5.00');
    expect(visibleLinks(trs[0])).toEqual(actions);
  });

  it('the pager reads the total, with "+" while the service stopped counting', async () => {
    const answers = [
      { total: 10000, total_more: true },
      { total: 45, total_more: false },
      { total: 7 },
    ];
    let asked = 0;
    fakeService({ 'POST /api/store/member/list': () => ok({ list: rows, ...answers[asked++] }) });
    const w = mountWith(MemberPage, ['*']);
    const totalText = () => document.querySelector('.paged-table-total')?.textContent?.trim();
    const query = () => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === '查询')!;
    await flushPromises();
    expect(totalText()).toBe('共 10000+ 条');
    // As many pages as the counted total offers.
    expect([...document.querySelectorAll('.arco-pagination-item')].map((li) => li.textContent)).toContain('1000');
    for (const shown of ['共 45 条', '共 7 条']) {
      await w.find('input[placeholder="会员名、卡号、手机号"]').setValue('张');
      query().click();
      await flushPromises();
      expect(totalText()).toBe(shown);
    }
  });

  it('asks for the current page with the words when searching on page 3', async () => {
    const svc = fakeService({ 'POST /api/store/member/list': () => ok({ list: rows, total: 45 }) });
    const w = mountWith(MemberPage, ['*']);
    await flushPromises();
    const pageThree = [...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '3');
    (pageThree as HTMLElement).click();
    await flushPromises();
    await w.find('input[placeholder="会员名、卡号、手机号"]').setValue('张');
    const query = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === '查询');
    query!.click();
    await flushPromises();
    expect(svc.calls.map((c) => c.body)).toEqual([
      { page: 1, pageSize: 10, words: '', created_at: [], trashed: 0 },
      { page: 3, pageSize: 10, words: '', created_at: [], trashed: 0 },
      { page: 3, pageSize: 10, words: '张', created_at: [], trashed: 0 },
    ]);
  });

  it('the trash lists deleted members, with their deletion time, and empties the search', async () => {
    const svc = fakeService({
      'POST /api/store/member/list': (req) =>
        ok({ list: (req.body as { trashed: number }).trashed ? [{ ...rows[0], deleted_at: null }] : rows, total: 1 }),
    });
    const w = mountWith(MemberPage, ['*']);
    await flushPromises();
    await w.find('input[placeholder="会员名、卡号、手机号"]').setValue('x');
    [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === '回收站')!.click();
    await flushPromises();
    // The grade dialog loads its product choice beside the member list.
    const memberCalls = svc.calls.filter((c) => c.path === '/api/store/member/list');
    expect(memberCalls.at(-1)!.body).toEqual({ page: 1, pageSize: 10, words: '', created_at: [], trashed: 1 });
    expect(document.body.textContent).toContain('回收站 · 已删除会员');
    expect(document.body.textContent).toContain('删除时间');
    const tr = document.querySelector('tbody .arco-table-tr')!;
    expect(visibleLinks(tr)).toEqual(['详情', '恢复']);
    expect(tr.textContent).toContain('-');
  });
});

describe('card templates', () => {
  it('a kind\'s tab asks its first page; a delete asks first, then lists the page again', async () => {
    const svc = fakeService({
      'POST /api/store/card/list': () => ok({ list: [{ id: 4, name: '剪发10次', type: 1, type_name: '次卡', price: '400.00', sort: 0, sales_count: 2 }], total: 45 }),
      'POST /api/store/card/destroy': () => ok(null),
    });
    mountWith(MemberCardPage, ['*']);
    await flushPromises();
    const lists = () => svc.calls.filter((c) => c.path.endsWith('/card/list')).map((c) => c.body);
    expect(lists()).toEqual([{ type: 0, page: 1, pageSize: 20 }]);
    ([...document.querySelectorAll('.arco-pagination-item')].find((li) => li.textContent === '2') as HTMLElement).click();
    await flushPromises();
    ([...document.querySelectorAll('.arco-tabs-tab')].find((t) => t.textContent?.includes('储值卡')) as HTMLElement).click();
    await flushPromises();
    expect(lists().slice(1)).toEqual([{ type: 0, page: 2, pageSize: 20 }, { type: 3, page: 1, pageSize: 20 }]);
    const button = (text: string) => [...document.querySelectorAll('.arco-link, button')].find((b) => b.textContent?.trim() === text) as HTMLElement;
    button('删除').click();
    await flushPromises();
    expect(svc.paths()).not.toContain('POST /api/store/card/destroy');
    button('确认').click();
    await flushPromises();
    expect(svc.calls.at(-2)).toMatchObject({ path: '/api/store/card/destroy', body: { id: 4 } });
    expect(svc.calls.at(-1)!.body).toEqual({ type: 3, page: 1, pageSize: 20 });
  });
});

describe('member-form', () => {
  const modalButton = (text: string) =>
    [...document.querySelectorAll('.arco-modal button')].find((b) => b.textContent?.trim() === text) as HTMLElement;

  it('stays open while a rule fails and posts the whole record when valid', async () => {
    const svc = fakeService({
      'POST /api/store/member/grade/list': () => ok([{ id: 4, name: '金卡' }]),
      'POST /api/store/member/form': () => ok(null),
    });
    const w = mountWith(MemberForm, ['*'], { visible: false });
    await w.setProps({ visible: true });
    await flushPromises();
    expect(document.querySelector('.arco-modal-title')?.textContent).toContain('新增会员');
    modalButton('确定').click();
    await flushPromises();
    expect(document.body.textContent).toContain('请输入会员姓名');
    expect(document.body.textContent).toContain('请输入会员手机号');
    expect(svc.paths()).toEqual(['POST /api/store/member/grade/list']);

    for (const [label, value] of [['姓名', '李四'], ['手机号', '13900002222']] as const) {
      const item = [...document.querySelectorAll('.arco-modal .arco-form-item')].find(
        (el) => el.querySelector('.arco-form-item-label')?.textContent?.trim() === label,
      );
      const input = item!.querySelector('input')!;
      input.value = value;
      input.dispatchEvent(new Event('input'));
    }
    await nextTick();
    modalButton('确定').click();
    await flushPromises();
    expect(svc.calls.at(-1)!.body).toEqual({
      name: '李四',
      mobile: '13900002222',
      avatar: '',
      gender: '1',
      number: '',
      birthday: '',
      grade_id: null,
      remark: '',
    });
    expect(w.emitted('success')).toHaveLength(1);
  });

  it('edits a member under "编辑会员" and keeps the dialog open when the save fails', async () => {
    fakeService({
      'POST /api/store/member/grade/list': () => ok([]),
      'POST /api/store/member/form': () => ({ envelope: { code: 422, msg: '手机号已被其他会员使用', data: null } }),
    });
    const w = mountWith(MemberForm, ['*'], { visible: false, member: { ...rows[0], number: 'A1', remark: 'r' } });
    await w.setProps({ visible: true });
    await flushPromises();
    expect(document.querySelector('.arco-modal-title')?.textContent).toContain('编辑会员');
    modalButton('确定').click();
    await flushPromises();
    expect(w.emitted('success')).toBeUndefined();
    expect(w.emitted('update:visible')).toBeUndefined();
  });
});

describe('import template download', () => {
  it.each([
    ['with a token it sends the bearer header', 'tok', 200, 'Bearer tok', null],
    ['without a token it sends none', null, 200, null, null],
    ['a refused download fails with "模板下载失败"', 'tok', 401, 'Bearer tok', '模板下载失败'],
  ])('%s', async (_label, token, status, header, failure) => {
    if (token) localStorage.setItem('token', token);
    const svc = fakeService({ 'GET /api/store/member/import/template': () => ({ status, body: 'xlsx' }) });
    const { downloadImportTemplate } = await import('./api');
    const outcome = await downloadImportTemplate().then(
      (blob) => blob.size,
      (e: Error) => e.message,
    );
    expect(svc.calls[0].headers.get('Authorization')).toBe(header);
    if (failure) expect(outcome).toBe(failure);
    else expect(outcome).toBeGreaterThan(0);
  });
});

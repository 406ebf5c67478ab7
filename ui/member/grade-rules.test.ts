import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { fail, fakeService, ok, type FakeRequest } from '@/core/testing/fake-service';
import MemberLevel from './components/MemberLevel.vue';
import { gradeFormFrom, linkedIds } from './grade-rules';

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

describe('grade rules', () => {
  it('fills the linked items services first', () => {
    expect(linkedIds({ link_service_ids: [{ product_id: 9 }], link_product_ids: [{ product_id: 4 }] })).toEqual([9, 4]);
    expect(linkedIds(null)).toEqual([]);
  });

  it('takes missing switches of a row as off', () => {
    const f = gradeFormFrom({ id: 2, name: '金卡', has_discount: 1, discount: '9' });
    expect([f.fast_consume_discount, f.balance_only, f.item_limit]).toEqual([0, 0, 0]);
  });
});

describe('MemberLevel', () => {
  const grade = { id: 2, name: '金卡', has_discount: 1, discount: '9', item_limit: 1, members_count: 3 };

  async function open(saveFails = false) {
    const saved: FakeRequest[] = [];
    fakeService({
      'POST /api/store/product/list': () => ok({ list: [{ id: 4, name: '洗发水' }, { id: 9, name: '剪发' }], total: 2 }),
      'POST /api/store/member/grade/list': () => ok([grade]),
      'POST /api/store/member/grade/detail': () =>
        ok({ link_service_ids: [{ product_id: 9 }], link_product_ids: [{ product_id: 4 }] }),
      'POST /api/store/member/grade/form': (req) => {
        saved.push(req);
        return saveFails ? fail(400, '请输入等级折扣') : ok();
      },
    });
    wrapper = mount(MemberLevel, { props: { visible: true }, attachTo: document.body });
    await flushPromises();
    return { saved, level: wrapper.vm as unknown as InstanceType<typeof MemberLevel> };
  }

  it('lists the grades with their rule texts', async () => {
    await open();
    const text = document.querySelector('.arco-table-tbody, tbody')?.textContent ?? '';
    expect(text).toContain('金卡');
    expect(text).toContain('部分项目可用');
    expect(text).toContain('关闭');
  });

  it('editing a grade limited to items fills the service, then the goods', async () => {
    const { level, saved } = await open();
    await level.openEdit(grade as never);
    await flushPromises();
    await level.submit();
    await flushPromises();
    expect(saved[0].body).toMatchObject({ id: 2, item_limit: 1, product_ids: [9, 4] });
  });

  it('marks an empty discount under "无折扣" yet sends; "部分项目" without items sends an empty list', async () => {
    const { level, saved } = await open(true);
    level.openCreate();
    await flushPromises();
    const f = (wrapper!.vm as unknown as { $: { setupState: { form: Record<string, unknown> } } }).$.setupState.form;
    Object.assign(f, { name: '新等级', has_discount: 0, discount: '', item_limit: 1, product_ids: [] });
    await level.submit();
    await flushPromises();
    // The save failed: the form stays open with its values and the mark.
    expect(document.querySelector('.level-form')?.textContent).toContain('请输入等级折扣');
    expect(saved[0].body).toMatchObject({ name: '新等级', has_discount: 0, item_limit: 1, product_ids: [] });
  });
});

import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import NoticeRow from './NoticeRow.vue';
import type { Notice } from './api';

const notice: Notice = {
  id: 7,
  title: '新预约',
  content: '王五预约了明天 10:00 的剪发',
  type_name: '预约',
  created_at: '2024-03-05 09:41:12',
  is_read: false,
  read_at: '',
};

describe('notification row', () => {
  it.each([
    ['panel', true, '03-05 09:41', false],
    ['page', false, '2024-03-05 09:41', true],
  ])('the %s shows the title, the content and its time, and the kind only on the page', (_where, compact, time, kind) => {
    const row = mount(NoticeRow, { props: { notice, compact } });
    expect(row.find('.notice-title').text()).toBe('新预约');
    expect(row.find('.notice-content').text()).toBe(notice.content);
    expect(row.find('.notice-time').text()).toBe(time);
    expect(row.find('.arco-tag').exists() && row.find('.arco-tag').text() === '预约').toBe(kind);
    row.unmount();
  });

  it('marks an unread one, and a click hands the notification to the opener', async () => {
    const unread = mount(NoticeRow, { props: { notice } });
    const read = mount(NoticeRow, { props: { notice: { ...notice, is_read: true } } });
    expect(unread.classes()).toContain('unread');
    expect(read.classes()).not.toContain('unread');
    await unread.trigger('click');
    expect(unread.emitted('open')).toEqual([[notice]]);
  });
});

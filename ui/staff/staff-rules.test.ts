import { describe, expect, it } from 'vitest';
import { newStaffForm, staffFormFrom, staffSaveBody, staffStatusText } from './staff-rules';
import type { StaffMember } from './types';

describe('staff form', () => {
  it('sends a new employee untouched with only the own-performance key and no unset fields', () => {
    const form = newStaffForm();
    form.name = '李娜';
    expect(staffSaveBody(form)).toEqual({ avatar: '', name: '李娜', permissions: ['stats:my-performance'] });
  });

  it('sends an unchanged edit back as the detail came, without sharing its key list', () => {
    const detail: StaffMember = {
      id: 7,
      name: '王强',
      avatar: '/uploads/a.png',
      mobile: '13911112222',
      job_id: 2,
      job: { id: 2, name: '美发师' },
      status: 0,
      password: '',
      permissions: ['member:list', 'trade:order'],
    };
    const form = staffFormFrom(detail);
    expect(staffSaveBody(form)).toEqual(detail);
    form.permissions.push('order:detail');
    expect(detail.permissions).toEqual(['member:list', 'trade:order']);
  });

  it.each([
    [1, '启用', 'green'],
    [0, '停用', 'red'],
  ])('shows status %i as %s', (status, text, color) => {
    expect(staffStatusText(status)).toEqual({ text, color });
  });
});

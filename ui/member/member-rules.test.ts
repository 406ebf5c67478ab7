import { beforeEach, describe, expect, it } from 'vitest';
import {
  accountLines,
  genderKind,
  importFailureLines,
  importFileProblem,
  importIsClean,
  importSummary,
  memberFormFrom,
  NOT_XLSX,
  ONE_FILE_ONLY,
  phoneCell,
} from './member-rules';

beforeEach(() => localStorage.clear());

describe('member list cells', () => {
  it.each([
    ['', true, '未绑定手机号', true],
    ['', false, '未绑定手机号', true],
    [null, false, '未绑定手机号', true],
    ['13800001111', true, '13800001111', false],
    ['13800001111', false, '****', false],
  ])('phone %j with the key %s shows %s', (mobile, canSee, text, unbound) => {
    expect(phoneCell(mobile, canSee)).toEqual({ text, unbound });
  });

  it.each([
    ['0.00', 0, []],
    ['0', 0, []],
    ['12.5', 0, ['余额：¥12.50']],
    ['0.00', 3, ['卡项：3次']],
    ['100', 2, ['余额：¥100.00', '卡项：2次']],
    ['-5.00', 0, []],
  ])('account of balance %s and %d uses', (balance, products_count, lines) => {
    expect(accountLines({ balance, products_count })).toEqual(lines);
  });

  it('uses the currency symbol the cashier chose', () => {
    localStorage.setItem('quick-amount-currency', '$');
    expect(accountLines({ balance: '3', products_count: 0 })).toEqual(['余额：$3.00']);
  });

  it.each([
    ['1', 'male'],
    ['2', 'female'],
    ['0', 'unknown'],
    ['', 'unknown'],
    [null, 'unknown'],
    [1, 'male'],
  ])('gender %j is %s', (gender, kind) => {
    expect(genderKind(gender)).toBe(kind);
  });
});

describe('member form record', () => {
  it('starts empty with gender 1 and no id', () => {
    expect(memberFormFrom(null)).toEqual({
      name: '',
      mobile: '',
      avatar: '',
      gender: '1',
      number: '',
      birthday: '',
      grade_id: null,
      remark: '',
    });
  });

  it('copies a member, taking the grade from the grade object when the id is missing', () => {
    const form = memberFormFrom({
      id: 7,
      name: '张三',
      mobile: '13800001111',
      avatar: '/uploads/a.png',
      gender: '2',
      number: 'A001',
      birthday: '1990-01-02',
      grade: { id: 3, name: '金卡' },
      remark: '老客',
      balance: '1.00',
    });
    expect(form).toEqual({
      id: 7,
      name: '张三',
      mobile: '13800001111',
      avatar: '/uploads/a.png',
      gender: '2',
      number: 'A001',
      birthday: '1990-01-02',
      grade_id: 3,
      remark: '老客',
    });
  });
});

describe('member import', () => {
  it.each([
    ['members.xlsx', 0, null],
    ['MEMBERS.XLSX', 0, null],
    ['会员.XlSx', 0, null],
    ['members.xls', 0, NOT_XLSX],
    ['members.xlsx.csv', 0, NOT_XLSX],
    ['members', 0, NOT_XLSX],
    ['second.xlsx', 1, ONE_FILE_ONLY],
    ['second.xls', 1, ONE_FILE_ONLY],
  ])('%s with %d already chosen', (name, chosen, problem) => {
    expect(importFileProblem(name, chosen)).toBe(problem);
  });

  it('reads the result bar and its failure lines', () => {
    const result = {
      total: 5,
      created: 2,
      skipped: 1,
      failed: 2,
      failures: [
        { row: 3, reason: '手机号格式错误' },
        { row: 6, reason: '请输入姓名' },
      ],
    };
    expect(importSummary(result)).toBe('共 5 行，成功 2 行，跳过 1 行，失败 2 行。');
    expect(importFailureLines(result)).toEqual(['第 3 行：手机号格式错误', '第 6 行：请输入姓名']);
  });

  it.each([
    [0, 0, true],
    [1, 0, false],
    [0, 1, false],
  ])('skipped %d and failed %d is clean: %s', (skipped, failed, clean) => {
    expect(importIsClean({ total: 3, created: 3 - skipped - failed, skipped, failed, failures: [] })).toBe(clean);
  });
});

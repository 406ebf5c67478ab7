// The member screens' decisions that do not need a component: what the phone
// and account columns show, the form record, and the import's file checks
// and result lines.
import { formatMoney, moneyNumber } from '@/shared/money';
import type { ImportResult, Member, MemberFormRecord } from './types';

export const UNBOUND_PHONE = '未绑定手机号';
export const MASKED_PHONE = '****';

export interface PhoneCell {
  text: string;
  unbound: boolean;
}

// An empty number reads the same for everyone; a real one needs the key.
export function phoneCell(mobile: string | null | undefined, canSeePhone: boolean): PhoneCell {
  if (!mobile) return { text: UNBOUND_PHONE, unbound: true };
  return { text: canSeePhone ? mobile : MASKED_PHONE, unbound: false };
}

export function accountLines(row: Pick<Member, 'balance' | 'products_count'>): string[] {
  const lines: string[] = [];
  if (moneyNumber(row.balance) > 0) lines.push('余额：' + formatMoney(row.balance));
  if ((row.products_count ?? 0) > 0) lines.push(`卡项：${row.products_count}次`);
  return lines;
}

export type GenderKind = 'male' | 'female' | 'unknown';

export function genderKind(gender: unknown): GenderKind {
  const g = String(gender ?? '');
  if (g === '1') return 'male';
  if (g === '2') return 'female';
  return 'unknown';
}

export function emptyMemberForm(): MemberFormRecord {
  return { name: '', mobile: '', avatar: '', gender: '1', number: '', birthday: '', grade_id: null, remark: '' };
}

export function memberFormFrom(member: Partial<Member> | null | undefined): MemberFormRecord {
  const form = emptyMemberForm();
  if (!member) return form;
  const gradeId = member.grade_id ?? member.grade?.id ?? null;
  return {
    ...(member.id ? { id: member.id } : {}),
    name: member.name ?? '',
    mobile: member.mobile ?? '',
    avatar: member.avatar ?? '',
    gender: member.gender ? String(member.gender) : '1',
    number: member.number ?? '',
    birthday: member.birthday ?? '',
    grade_id: gradeId,
    remark: member.remark ?? '',
  };
}

export const NAME_MAX = 10;
export const MOBILE_MAX = 11;
export const NUMBER_MAX = 10;
export const REMARK_MAX = 10;

export const memberFormRules = {
  name: [{ required: true, message: '请输入会员姓名' }],
  mobile: [{ required: true, message: '请输入会员手机号' }],
};

export const NOT_XLSX = '仅支持 .xlsx 文件，请下载固定模板填写';
export const ONE_FILE_ONLY = '只能选择一个文件，请先移除已选择的文件';

// Only the newer workbook format is parsed by the service; the refusal
// happens before anything is sent. A second file is refused whatever its
// name, so that it cannot empty a good first choice.
export function importFileProblem(name: string, alreadyChosen: number): string | null {
  if (alreadyChosen > 0) return ONE_FILE_ONLY;
  if (!name.toLowerCase().endsWith('.xlsx')) return NOT_XLSX;
  return null;
}

export function importSummary(result: ImportResult): string {
  return `共 ${result.total} 行，成功 ${result.created} 行，跳过 ${result.skipped} 行，失败 ${result.failed} 行。`;
}

export function importFailureLines(result: ImportResult): string[] {
  return (result.failures ?? []).map((f) => `第 ${f.row} 行：${f.reason}`);
}

export function importIsClean(result: ImportResult): boolean {
  return !(result.failed > 0 || result.skipped > 0);
}

// Who may register a member: the member editors, and the cashier at the
// counter (the service checks the same keys; editing stays with `member:detail`).
export const MEMBER_CREATE_KEYS = ['member:detail', 'trade:order'];

// The counter's staff dialog: which staff a cart line is credited to, each
// one's commission as the service calculates it (or as typed), and whether
// the customer asked for them. Only the newest calculation writes.
import { ref, shallowRef } from 'vue';
import { fetchRewardSwitch, fetchStaff, type StaffMember } from '@/staff';
import { moneyNumber, roundMoney } from '@/shared/money';
import type { CartLine, StaffAssignment } from './types';

export const STAFF_PAGE_SIZE = 50;

export interface DialogStaff extends StaffMember {
  commission?: number;
  is_manual: 0 | 1;
  is_appoint: boolean;
  manual_base?: number;
  appoint_commission?: number;
}

export interface StaffSelectOptions {
  // Extra fields of the staff list request.
  listFields?: () => Record<string, unknown>;
  // The screen's calculation for the ticked staff; null when it has nothing
  // to calculate.
  calculate: (ticked: { id: number; is_appoint: 0 | 1 }[]) => Promise<unknown> | null;
  loading?: { value: boolean };
}

interface AnswerEntry {
  id: number;
  commission?: unknown;
  appoint_commission?: unknown;
}

// The answer's list: a list, a list whose first element holds it in
// `staffs`, or an object holding it in `staffs`; anything else is empty.
export function commissionEntries(data: unknown): AnswerEntry[] {
  const holder = (v: unknown) => (v && typeof v === 'object' && Array.isArray((v as { staffs?: unknown }).staffs) ? (v as { staffs: AnswerEntry[] }).staffs : null);
  if (Array.isArray(data)) return holder(data[0]) ?? (data as AnswerEntry[]);
  return holder(data) ?? [];
}

const asNumber = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

export function useStaffSelect(options: StaffSelectOptions) {
  const staffs = ref<DialogStaff[]>([]);
  const staffSelectedKeys = ref<number[]>([]);
  const showStaffModal = ref(false);
  const calcLoading = ref(false);
  const appointEnabled = ref(false);
  const target = shallowRef<CartLine | null>(null);
  let requests = 0;

  const ticked = () => staffs.value.filter((s) => staffSelectedKeys.value.includes(s.id));
  const appointOf = (s: DialogStaff): 0 | 1 => (appointEnabled.value && s.is_appoint ? 1 : 0);

  async function loadAppoint() {
    try {
      appointEnabled.value = (await fetchRewardSwitch({ quiet: true })).data?.enabled === true;
    } catch {
      appointEnabled.value = false;
    }
  }

  async function loadStaff() {
    if (options.loading) options.loading.value = true;
    try {
      const res = await fetchStaff({ ...(options.listFields?.() ?? {}), status: 1, pageSize: STAFF_PAGE_SIZE });
      staffs.value = (res.data?.list ?? []).slice(0, STAFF_PAGE_SIZE).map((s) => ({ ...s, is_manual: 0, is_appoint: false }));
    } catch {
      staffs.value = [];
    } finally {
      if (options.loading) options.loading.value = false;
    }
  }

  async function recalcCommission() {
    const chosen = ticked();
    const mine = ++requests;
    calcLoading.value = true;
    try {
      const pending = options.calculate(chosen.map((s) => ({ id: s.id, is_appoint: appointOf(s) })));
      if (!pending) return;
      const answer = await pending;
      if (mine !== requests) return;
      const entries = commissionEntries((answer as { data?: unknown } | null)?.data);
      for (const s of chosen) {
        const entry = entries.find((e) => Number(e.id) === s.id);
        if (!entry) continue;
        s.appoint_commission = asNumber(entry.appoint_commission);
        s.commission = s.is_manual
          ? roundMoney((s.manual_base ?? s.commission ?? 0) + s.appoint_commission)
          : asNumber(entry.commission);
      }
    } catch {
      // The client has shown why; every commission stays as it was.
    } finally {
      if (mine === requests) calcLoading.value = false;
    }
  }

  async function selectStaffs(line: CartLine) {
    target.value = line;
    if (staffs.value.length === 0) await loadStaff();
    const held = new Map((line.staffs ?? []).map((a) => [Number(a.id), a]));
    for (const s of staffs.value) {
      const a = held.get(s.id);
      if (a) {
        s.commission = asNumber(a.commission);
        s.is_manual = a.is_manual === 1 ? 1 : 0;
        s.is_appoint = a.is_appoint === 1;
        s.manual_base = a.is_manual === 1 ? asNumber(a.commission) : undefined;
      } else {
        s.commission = undefined;
        s.is_manual = 0;
        s.is_appoint = false;
        s.manual_base = undefined;
      }
    }
    staffSelectedKeys.value = [...held.keys()].filter((id) => staffs.value.some((s) => s.id === id));
    showStaffModal.value = true;
    void recalcCommission();
  }

  function staffSelection(keys: (string | number)[]) {
    staffSelectedKeys.value = keys.map(Number);
    if (showStaffModal.value) void recalcCommission();
  }

  function staffClick(row: DialogStaff) {
    const keys = staffSelectedKeys.value;
    staffSelection(keys.includes(row.id) ? keys.filter((k) => k !== row.id) : [...keys, row.id]);
  }

  function onCommissionChange(row: DialogStaff) {
    row.is_manual = 1;
    row.manual_base = asNumber(row.commission ?? 0);
  }

  function close() {
    staffSelectedKeys.value = [];
    showStaffModal.value = false;
  }

  function handleOk(followUp?: () => void) {
    const line = target.value;
    if (line) {
      line.staffs = ticked().map(
        (s): StaffAssignment => ({
          id: s.id,
          name: s.name,
          avatar: s.avatar,
          job_id: s.job_id,
          commission: roundMoney(asNumber(s.commission)),
          is_manual: s.is_manual,
          is_appoint: appointOf(s),
        }),
      );
    }
    close();
    followUp?.();
  }

  return {
    staffs,
    staffSelectedKeys,
    showStaffModal,
    calcLoading,
    appointEnabled,
    target,
    loadAppoint,
    selectStaffs,
    staffSelection,
    staffClick,
    onCommissionChange,
    recalcCommission,
    handleOk,
    handleCancel: close,
  };
}

export type StaffSelect = ReturnType<typeof useStaffSelect>;

// The sale-line calculation of a product line (Quick order).
export function saleLineCommission(line: CartLine | null, memberId: number | undefined, ticked: { id: number; is_appoint: 0 | 1 }[]) {
  if (!line || ticked.length === 0) return null;
  const custom = moneyNumber(line.price) !== moneyNumber(line.original_price) ? 1 : 0;
  return {
    type: 'consume',
    member_id: memberId ?? 0,
    products: [
      { id: line.id, type: line.type, price: line.price, real_price: line.price, number: line.number, is_custom_price: custom, staffs: ticked },
    ],
  };
}

// The card sale's calculation: a chosen template (mode "1") as a card sale,
// otherwise the amount of the top-up form (mode "2") or of the add-uses form
// (else the line's price) — nothing while no staff is ticked or the amount
// is not above 0.
export function cardSaleCommission(
  mode: string,
  line: CartLine | null,
  topUpAmount: number | undefined,
  usesPrice: number | undefined,
  ticked: { id: number; is_appoint: 0 | 1 }[],
): { card: boolean; body: Record<string, unknown> } | null {
  if (!line || ticked.length === 0) return null;
  if (mode === '1' && line.id) return { card: true, body: { card: { id: line.id, price: moneyNumber(line.price) }, staffs: ticked } };
  const amount = mode === '2' ? moneyNumber(topUpAmount) : moneyNumber(usesPrice ?? line.price);
  if (!(amount > 0)) return null;
  return { card: false, body: { type: 'fast-stored', amount, staffs: ticked } };
}

// The rules screen's logic: its tabs, which items count as configured, and
// the rows of an item's dialog — one per position, saved or new.
import type { CommissionRule, ConfigurableItem, ItemKind, Job } from './types';

export const ITEM_KINDS: readonly { kind: ItemKind; title: string }[] = [
  { kind: 1, title: '实物商品' },
  { kind: 2, title: '服务项目' },
  { kind: 3, title: '快速消费' },
  { kind: 4, title: '会员办卡' },
];
export const QUICK_AMOUNT: ItemKind = 3;
export const QUICK_AMOUNT_ITEM: ConfigurableItem = { id: 1, name: '快速消费', price: '-' };

export function markConfigured(items: ConfigurableItem[], configuredIds: number[]): ConfigurableItem[] {
  const ids = new Set(configuredIds);
  return items.map((item) => ({ ...item, configured: ids.has(item.id) }));
}

const blankWhenZero = (value: CommissionRule['rate']) => (value === null || value === undefined || Number(value) === 0 ? null : value);

// One row per position in the position list's order: the saved rule of the
// position with zero values shown empty, or a new percentage rule.
export function ruleRows(jobs: Job[], saved: CommissionRule[], kind: ItemKind, itemId: number): CommissionRule[] {
  return jobs.map((job) => {
    const found = saved.find((rule) => rule.job_id === job.id);
    const row: CommissionRule = found
      ? {
          ...found,
          job,
          rate: blankWhenZero(found.rate),
          fixed_amount: blankWhenZero(found.fixed_amount),
          appoint_value: blankWhenZero(found.appoint_value),
        }
      : {
          id: 0,
          job_id: job.id,
          job,
          configurable_type: kind,
          configurable_id: itemId,
          type: 2,
          rate: null,
          fixed_amount: null,
          deduct_cost: false,
          appoint_type: null,
          appoint_value: null,
          share_out: null,
        };
    // Quick amounts have no units: only a share of the amount.
    if (kind === QUICK_AMOUNT) return { ...row, type: 2, appoint_type: 2, fixed_amount: null };
    return row;
  });
}

export const unitText = (type: 1 | 2 | null) => (type === 2 ? ' %' : ' 元/次');

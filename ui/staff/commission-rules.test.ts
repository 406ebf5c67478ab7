import { describe, expect, it } from 'vitest';
import { markConfigured, ruleRows } from './commission-rules';
import type { CommissionRule } from './types';

const jobs = [
  { id: 3, name: '技师' },
  { id: 5, name: '前台' },
];
const saved: CommissionRule = {
  id: 9,
  job_id: 5,
  configurable_type: 2,
  configurable_id: 7,
  type: 1,
  rate: 0,
  fixed_amount: 12.5,
  deduct_cost: true,
  appoint_type: 2,
  appoint_value: 0,
  share_out: { any: 1 },
};

describe('commission rule rows', () => {
  it('gives every position a row in list order: its saved rule with zeros empty, or a new percentage rule', () => {
    const rows = ruleRows(jobs, [saved], 2, 7);
    expect(rows.map((r) => r.job?.name)).toEqual(['技师', '前台']);
    expect(rows[0]).toMatchObject({ id: 0, job_id: 3, type: 2, rate: null, deduct_cost: false, appoint_type: null, configurable_id: 7 });
    expect(rows[1]).toMatchObject({ id: 9, type: 1, rate: null, fixed_amount: 12.5, appoint_value: null, share_out: { any: 1 } });
  });

  it('forces quick amounts to percentages for both the commission and the reward', () => {
    const rows = ruleRows(jobs, [{ ...saved, configurable_type: 3 }], 3, 1);
    for (const row of rows) expect(row).toMatchObject({ type: 2, appoint_type: 2, fixed_amount: null });
  });

  it('marks the items whose ids have rules', () => {
    const items = markConfigured(
      [
        { id: 1, name: 'a', price: '1.00' },
        { id: 2, name: 'b', price: '2.00' },
      ],
      [2],
    );
    expect(items.map((i) => i.configured)).toEqual([false, true]);
  });
});

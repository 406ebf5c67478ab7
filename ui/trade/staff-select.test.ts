import { afterEach, describe, expect, test, vi } from 'vitest';
import { fakeService, ok, fail, type FakeRequest } from '@/core/testing/fake-service';
import { calcCommission } from './api';
import { cardSaleCommission, commissionEntries, saleLineCommission, useStaffSelect, type StaffSelect } from './staff-select';
import type { CartLine } from './types';

vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

const flush = () => new Promise((r) => setTimeout(r, 0));
const person = (id: number) => ({ id, name: `员工${id}`, avatar: '', mobile: '139', job_id: 1, job: { id: 1, name: '技师' }, status: 1 });

function line(): CartLine {
  return { key: 'k', id: 7, name: '精油护理', image: '', price: 180, original_price: 200, type: 2, stock: 0, number: 2, total: 360 };
}

// Calculations wait until the test releases them, in any order.
function service(opts: { appoint?: boolean; staff?: number } = {}) {
  const waiting: { req: FakeRequest; release: (data: unknown) => void }[] = [];
  const fake = fakeService({
    'POST /api/store/staff/list': () => ok({ list: Array.from({ length: opts.staff ?? 3 }, (_, i) => person(i + 1)), total: opts.staff ?? 3 }),
    'POST /api/store/commission/appointDetail': () => (opts.appoint === undefined ? fail(500, 'x') : ok({ enabled: opts.appoint })),
    'POST /api/store/commission/calc': (req) => new Promise((resolve) => waiting.push({ req, release: (data) => resolve(ok(data)) })),
  });
  return { fake, waiting };
}

function dialog(): StaffSelect {
  const select: StaffSelect = useStaffSelect({
    calculate: (ticked) => {
      const body = saleLineCommission(select.target.value, 0, ticked);
      return body ? calcCommission(body) : null;
    },
  });
  return select;
}

afterEach(() => vi.unstubAllGlobals());

describe('staff dialog', () => {
  test('ticking two staff quickly: one calculation each, only the second answer writes', async () => {
    const { waiting } = service({ appoint: true });
    const d = dialog();
    await d.loadAppoint();
    await d.selectStaffs(line());
    expect(waiting).toHaveLength(0); // nothing ticked: nothing to calculate
    d.staffClick(d.staffs.value[0]);
    d.staffClick(d.staffs.value[1]);
    await flush();
    expect(waiting.map((w) => (w.req.body as { products: { staffs: unknown[] }[] }).products[0].staffs)).toEqual([
      [{ id: 1, is_appoint: 0 }],
      [
        { id: 1, is_appoint: 0 },
        { id: 2, is_appoint: 0 },
      ],
    ]);
    waiting[1].release([
      { id: 1, commission: '3.00', appoint_commission: 0 },
      { id: 2, commission: '4.00', appoint_commission: 0 },
    ]);
    await flush();
    expect(d.calcLoading.value).toBe(false);
    waiting[0].release([{ id: 1, commission: '99.00', appoint_commission: 0 }]);
    await flush();
    expect(d.staffs.value.slice(0, 2).map((s) => s.commission)).toEqual([3, 4]);
  });

  test('a typed commission of 10 with a reward of 5 shows 15.00 and keeps its base across re-ticking', async () => {
    const { waiting } = service({ appoint: true });
    const d = dialog();
    await d.loadAppoint();
    await d.selectStaffs(line());
    const first = d.staffs.value[0];
    d.staffClick(first);
    await flush();
    waiting.shift()?.release([{ id: 1, commission: '2.00', appoint_commission: '0' }]);
    await flush();
    first.commission = 10;
    d.onCommissionChange(first);
    first.is_appoint = true;
    void d.recalcCommission();
    await flush();
    expect((waiting[0].req.body as { products: { staffs: unknown[] }[] }).products[0].staffs).toEqual([{ id: 1, is_appoint: 1 }]);
    waiting.shift()?.release([{ id: 1, commission: '7.00', appoint_commission: '5.00' }]);
    await flush();
    expect(first.commission).toBe(15);
    d.staffClick(first);
    d.staffClick(first);
    await flush();
    for (const w of waiting.splice(0)) w.release([{ id: 1, commission: '7.00', appoint_commission: '5.00' }]);
    await flush();
    expect(first.commission).toBe(15);
  });

  test('OK stores the ticked staff in list order; Cancel leaves the line; designation off sends 0', async () => {
    const { waiting } = service();
    const d = dialog();
    await d.loadAppoint();
    expect(d.appointEnabled.value).toBe(false);
    const target = line();
    await d.selectStaffs(target);
    d.staffClick(d.staffs.value[2]);
    d.staffClick(d.staffs.value[0]);
    d.staffs.value[0].is_appoint = true;
    await flush();
    for (const w of waiting.splice(0)) w.release([{ id: 3, commission: 'x', appoint_commission: 1 }]);
    await flush();
    const followUp = vi.fn();
    d.handleOk(followUp);
    expect(target.staffs).toEqual([
      { id: 1, name: '员工1', avatar: '', job_id: 1, commission: 0, is_manual: 0, is_appoint: 0 },
      { id: 3, name: '员工3', avatar: '', job_id: 1, commission: 0, is_manual: 0, is_appoint: 0 },
    ]);
    expect(followUp).toHaveBeenCalledOnce();
    expect(d.showStaffModal.value).toBe(false);

    await d.selectStaffs(target);
    expect(d.staffSelectedKeys.value).toEqual([1, 3]);
    d.staffClick(d.staffs.value[0]);
    d.handleCancel();
    expect(target.staffs?.map((a) => a.id)).toEqual([1, 3]);

    await d.selectStaffs(target);
    d.staffSelection([]);
    d.handleOk();
    expect(target.staffs).toEqual([]);
  });

  test('lists at most the first 50 staff the service returns, and only enabled ones are asked for', async () => {
    const { fake } = service({ staff: 60 });
    const d = dialog();
    await d.selectStaffs(line());
    expect(d.staffs.value).toHaveLength(50);
    const asked = fake.calls.find((c) => c.path === '/api/store/staff/list');
    expect(asked?.body).toMatchObject({ pageSize: 50, status: 1 });
  });

  test.each([
    ['a list', [{ id: 1, commission: 1 }], [1]],
    ['a list whose first element holds staffs', [{ staffs: [{ id: 2, commission: 1 }] }], [2]],
    ['an object holding staffs', { staffs: [{ id: 3, commission: 1 }] }, [3]],
    ['anything else', { id: 4 }, []],
    ['nothing', null, []],
  ])('reads the commission answer as %s', (_name, data, ids) => {
    expect(commissionEntries(data).map((e) => e.id)).toEqual(ids);
  });
});

describe('card sale calculation', () => {
  const ticked = [{ id: 4, is_appoint: 0 as const }];
  const cardLine = { ...line(), id: 12, price: '1000.00' as unknown as number };
  test.each([
    ['a chosen template as a card sale', '1', cardLine, undefined, undefined, { card: true, body: { card: { id: 12, price: 1000 }, staffs: ticked } }],
    ['a top-up by its amount', '2', { ...cardLine, id: 0 }, 300, undefined, { card: false, body: { type: 'fast-stored', amount: 300, staffs: ticked } }],
    ['added uses by the form price', '3', { ...cardLine, id: 0 }, undefined, 80, { card: false, body: { type: 'fast-stored', amount: 80, staffs: ticked } }],
    ['added uses by the line price when the form is empty', '3', { ...cardLine, id: 0 }, undefined, undefined, { card: false, body: { type: 'fast-stored', amount: 1000, staffs: ticked } }],
    ['nothing for an amount of 0', '2', { ...cardLine, id: 0 }, 0, undefined, null],
  ])('%s', (_name, mode, target, amount, usesPrice, expected) => {
    expect(cardSaleCommission(mode, target, amount, usesPrice, ticked)).toEqual(expected);
  });

  test('nothing while no staff is ticked', () => {
    expect(cardSaleCommission('1', cardLine, undefined, undefined, [])).toBeNull();
  });
});

import { describe, expect, it } from 'vitest';
import { emptyOrderRecord, type OrderLine, type OrderRecord } from './types';
import {
  CLOUD_PRINT_TIP,
  LOCAL_PRINT_TIP,
  infoRows,
  lineTypeName,
  listPhone,
  printTip,
  productLines,
  searchPlaceholder,
  showsRecharge,
  staffRows,
  totalRows,
} from './order-rules';

const line = (over: Partial<OrderLine> = {}): OrderLine => ({
  id: 1,
  type: 2,
  type_name: '服务',
  product_id: 10,
  product_name: '洗车',
  price: '50.00',
  number: 1,
  total_price: '50.00',
  staffs: [],
  ...over,
});
const staff = (staff_id: number, staff_name: string, performance: string | number, commission: string | number) => ({
  staff_id,
  staff_name,
  performance,
  commission,
});

describe('search placeholder', () => {
  it.each([
    ['mobile', '请输入顾客手机号'],
    ['name', '请输入顾客姓名'],
    ['order_no', '请输入订单号'],
  ] as const)('%s reads %s', (type, text) => {
    expect(searchPlaceholder(type)).toBe(text);
  });
});

describe('list cells', () => {
  it.each([
    ['13800001111', true, '13800001111'],
    ['13800001111', false, '****'],
    ['', false, '****'],
  ])('mobile %s with the key %s shows %s', (mobile, can, text) => {
    expect(listPhone(mobile, can)).toBe(text);
  });

  it('lists every line as name x number', () => {
    const row = { products: [{ id: 1, product_name: '洗车', number: 2 }, { id: 2, product_name: '打蜡', number: 1 }] };
    expect(productLines(row)).toEqual(['洗车 x 2', '打蜡 x 1']);
    expect(productLines({ products: [] })).toEqual([]);
  });
});

describe('line type and recharge', () => {
  it.each([
    [7, '积分兑换'],
    [1, '服务'],
  ])('an order of type %i shows its lines as %s', (type, name) => {
    expect(lineTypeName({ type }, line())).toBe(name);
  });

  it.each([
    [[line({ type: 1, product_id: 2 })], true],
    [[line({ type: 1, product_id: 3 })], false],
    [[line({ type: 2, product_id: 2 })], false],
    [[line(), line({ type: 1, product_id: 2 })], false],
    [[], false],
  ])('lines %j show the recharge table: %s', (products, shown) => {
    expect(showsRecharge({ products })).toBe(shown);
  });
});

describe('staff performance', () => {
  it('sums a staff member over his lines, in order of first appearance, to two decimals', () => {
    const rows = staffRows([
      line({ staffs: [staff(3, '小王', '10.1', '1.1'), staff(5, '小李', 8, '0.5')] }),
      line({ staffs: [staff(5, '小李', '0.2', 0.1)] }),
      line({ staffs: [staff(3, '小王', '0.2', '2')] }),
      line({ staffs: [] }),
    ]);
    expect(rows).toEqual([
      { staff_id: 3, staff_name: '小王', performance: '10.30', commission: '3.10' },
      { staff_id: 5, staff_name: '小李', performance: '8.20', commission: '0.60' },
    ]);
  });

  it('has no rows when no line carries staff', () => {
    expect(staffRows([line(), line({ staffs: undefined as never })])).toEqual([]);
  });
});

describe('totals', () => {
  const order = (over: Partial<OrderRecord>): OrderRecord => ({ ...emptyOrderRecord(), ...over });
  const shown = (o: OrderRecord) => totalRows(o, '¥').map((r) => r.label + r.value);

  it.each<[string, Partial<OrderRecord>, string[]]>([
    ['only the total when nothing else is above 0', { total_original_price: '0.00', pay_amount: '0.00' }, ['总金额：¥0.00']],
    [
      'every deduction above 0, the coupon and the amount received',
      {
        total_original_price: '100.00',
        deduct_amount: '1.00',
        grade_discount_price: '2.00',
        change_give: '3',
        card_deduct: '4.00',
        integral_deduct: '5.00',
        balance: '6.00',
        coupon_id: 9,
        coupon_name: '满50减10',
        coupon_discount: '10.00',
        pay_amount: '69.00',
        payment: { name: '现金' },
      },
      [
        '总金额：¥100.00',
        '会员优惠：¥1.00',
        '等级折扣：¥2.00',
        '订单优惠：¥3',
        '会员卡抵扣：¥4.00',
        '积分抵扣：¥5.00',
        '余额抵扣：¥6.00',
        '使用优惠券：满50减10',
        '优惠券抵扣：¥10.00',
        '实收金额（现金）：¥69.00',
      ],
    ],
    [
      'a coupon name without its id, and amounts at 0 stay out',
      { total_original_price: '20.00', coupon_name: '券', balance: '0.00', pay_amount: '20.00', payment: { name: '余额支付' } },
      ['总金额：¥20.00', '实收金额（余额支付）：¥20.00'],
    ],
  ])('%s', (_what, over, rows) => {
    expect(shown(order(over))).toEqual(rows);
  });

  it('marks money rows but not the coupon name', () => {
    const rows = totalRows(order({ coupon_id: 1, coupon_name: '券', pay_amount: 1 }), '¥');
    expect(rows.map((r) => r.money)).toEqual([true, false, true]);
  });
});

describe('detail rows and print tip', () => {
  it('fills missing staff and remark with "-"', () => {
    const rows = infoRows({ ...emptyOrderRecord(), status_name: '已退款', refund_at: '2026-12-01 10:00:00', order_number: 'N1' });
    expect(rows.map((r) => r.label + r.text)).toEqual([
      '订单状态：已退款 2026-12-01 10:00:00',
      '消费类型：',
      '订单编号：N1',
      '开单员工：-',
      '开单时间：',
      '备注：-',
    ]);
  });

  it.each([
    ['local', LOCAL_PRINT_TIP],
    ['cloud', CLOUD_PRINT_TIP],
  ])('%s mode has its tooltip', (mode, tip) => {
    expect(printTip(mode)).toBe(tip);
  });
});

import { describe, expect, test } from 'vitest';
import {
  linesFromPicks,
  outboundMax,
  shortRemark,
  signedQuantity,
  stockCost,
  stockLow,
  subTypeText,
  voucherDate,
  voucherNow,
  voucherProblem,
} from './stock-rules';
import { voucherHtml, voucherReceipt, voucherTotal } from './voucher-print';
import type { StockVoucher, VoucherLine } from './stock-types';
import type { Product } from './types';

const line = (over: Partial<VoucherLine> = {}): VoucherLine => ({
  product_id: 1,
  name: '洗发水',
  quantity: 1,
  price: 0,
  ...over,
});

describe('stock figures', () => {
  test.each([
    [3, 5, true],
    [5, 5, true],
    [6, 5, false],
    [0, undefined, true],
    [1, undefined, false],
  ])('stock %s with warning level %s is low: %s', (stock, warn, low) => {
    expect(stockLow(stock, warn)).toBe(low);
  });

  test('total cost is stock times cost price to the fen', () => {
    expect(stockCost({ stock: 3, cost_price: '12.345' })).toBe('37.04');
    expect(stockCost({ stock: 7, cost_price: null })).toBe('0.00');
  });

  test.each([
    ['purchase', '采购入库'],
    ['consume_store', '销售出库-门店'],
    ['distribute_out', '配销出库'],
    ['weird_code', 'weird_code'],
  ])('method %s reads %s', (code, text) => {
    expect(subTypeText(code)).toBe(text);
  });

  test('change quantities carry their direction', () => {
    expect(signedQuantity({ transaction_type: 'in', quantity: 4 })).toBe('+4');
    expect(signedQuantity({ transaction_type: 'out', quantity: 4 })).toBe('-4');
  });

  test.each([
    ['', '-'],
    [null, '-'],
    ['二十个字以内的备注', '二十个字以内的备注'],
    ['一二三四五六七八九十一二三四五六七八九十', '一二三四五六七八九十一二三四五六七八九十'],
    ['一二三四五六七八九十一二三四五六七八九十甲乙丙丁戊', '一二三四五六七八九十一二三四五六七八九十...'],
  ])('remark %s shows as %s', (remark, shown) => {
    expect(shortRemark(remark)).toBe(shown);
  });
});

describe('a voucher before it is sent', () => {
  test.each([
    ['in', [], '请添加至少一个产品'],
    ['in', [line({ quantity: undefined })], '请输入有效的入库数量'],
    ['out', [line({ quantity: 0, stock: 5 })], '请输入有效的出库数量'],
    ['out', [line({ quantity: 6, stock: 5 })], '洗发水 库存不足，当前库存: 5'],
    ['out', [line({ quantity: 600, stock: 0 })], null],
    ['in', [line({ price: -1 })], '请输入有效的入库单价'],
    ['out', [line({ price: undefined, stock: 3 })], '请输入有效的出库单价'],
    ['in', [line({ quantity: 2, price: 3.5 }), line({ product_id: 2, quantity: 0 })], '请输入有效的入库数量'],
    ['out', [line({ quantity: 5, stock: 5, price: 2 })], null],
  ] as const)('%s %j warns %s', (direction, lines, warning) => {
    expect(voucherProblem(direction, [...lines])).toBe(warning);
  });

  test('the quantity box reaches the stock, or 9999 without stock', () => {
    expect(outboundMax(12)).toBe(12);
    expect(outboundMax(0)).toBe(9999);
    expect(outboundMax(undefined)).toBe(9999);
  });

  test('picks rebuild the lines: quantity 1, inbound at 0, outbound at cost with the listed stock', () => {
    const picks = [
      { product_id: 1, name: '洗发水', number: 1 },
      { product_id: 9, name: '不在列表', number: 1 },
    ];
    const listed = [{ id: 1, name: '洗发水', stock: 8, cost_price: '12.50' }] as Product[];
    expect(linesFromPicks('in', picks, listed)).toEqual([
      { product_id: 1, name: '洗发水', quantity: 1, price: 0 },
      { product_id: 9, name: '不在列表', quantity: 1, price: 0 },
    ]);
    expect(linesFromPicks('out', picks, listed)).toEqual([
      { product_id: 1, name: '洗发水', quantity: 1, price: 12.5, stock: 8 },
      { product_id: 9, name: '不在列表', quantity: 1, price: 0, stock: 0 },
    ]);
  });

  test('a new voucher is dated now with the seconds at 00; a picked minute gets them', () => {
    expect(voucherNow(new Date(2026, 11, 17, 9, 5, 42))).toBe('2026-12-17 09:05:00');
    expect(voucherDate('2026-12-17 09:05')).toBe('2026-12-17 09:05:00');
    expect(voucherDate('2026-12-17 09:05:07')).toBe('2026-12-17 09:05:07');
  });
});

describe('a voucher on paper', () => {
  const voucher = (over: Partial<StockVoucher> = {}): StockVoucher => ({
    id: 1,
    order_no: 'RK<1>',
    sub_type: 'purchase',
    date: '2026-12-17 09:00:00',
    operator: '店长 & 助理',
    remark: '',
    created_at: '2026-12-17 09:01:00',
    products: [
      { name: '<b>洗发水</b>', quantity: 3, price: '12.345' },
      { name: '毛巾', quantity: 2, price: 5 },
    ],
    ...over,
  });

  test('every value is escaped and the lines add up to the total', () => {
    const html = voucherHtml('in', voucher());
    expect(html).toContain('<h1>入库单</h1>');
    expect(html).toContain('单据号：RK&lt;1&gt;');
    expect(html).toContain('入库方式：采购入库');
    expect(html).toContain('操作人：店长 &amp; 助理');
    expect(html).toContain('备注：-');
    expect(html).toContain('&lt;b&gt;洗发水&lt;/b&gt;');
    expect(html).not.toContain('<b>');
    expect(html).toContain('<td>1</td>');
    expect(html).toContain('<td class="num">37.04</td>');
    expect(html).toContain('合计金额：¥47.04');
    expect(html).toContain('本单据由Tolvane自动生成。');
  });

  test('a voucher without lines prints one row and a zero total', () => {
    const empty = voucher({ products: [], sub_type: 'damage' });
    const html = voucherHtml('out', empty);
    expect(html).toContain('<h1>出库单</h1>');
    expect(html).toContain('出库方式：报损出库');
    expect(html).toContain('无商品明细');
    expect(voucherTotal(empty)).toBe('0.00');
    expect(voucherReceipt('out', empty).orderLines.map((l) => l.name)).toEqual(['无商品明细']);
  });

  test('the receipt printer gets the same facts', () => {
    const receipt = voucherReceipt('in', voucher({ remark: '补货' }));
    expect(receipt.heading).toBe('入库单');
    expect(receipt.infoLines).toEqual([
      '单据号：RK<1>',
      '入库方式：采购入库',
      '入库时间：2026-12-17 09:00:00',
      '操作人：店长 & 助理',
      '创建时间：2026-12-17 09:01:00',
      '备注：补货',
    ]);
    expect(receipt.orderLines).toEqual([
      { name: '<b>洗发水</b>', number: 3, amount: '37.04' },
      { name: '毛巾', number: 2, amount: '10.00' },
    ]);
    expect(receipt.paymentLines).toEqual(['合计金额：¥47.04']);
  });
});

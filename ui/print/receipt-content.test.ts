import { describe, expect, test } from 'vitest';
import { emptyOrderRecord, type OrderRecord } from '@/shared/order-record';
import { DEFAULT_PRINT_CONFIG, type PrintConfig } from './print-config';
import { printTime, receiptContent } from './receipt-content';

const NOW = new Date(2026, 0, 5, 9, 3, 7);

const config = (over: Partial<PrintConfig> = {}): PrintConfig => ({
  ...DEFAULT_PRINT_CONFIG,
  name: '星光店',
  store_contact_mobile: '021-5555',
  store_address: '人民路 1 号',
  store_qrcode: 'store-9',
  ...over,
});

const order = (over: Partial<OrderRecord> = {}): OrderRecord => ({
  ...emptyOrderRecord(),
  order_number: 'T2026001',
  created_at: '2026-01-05 09:00:00',
  operator: { name: '收银员甲' },
  member: { avatar: '', name: '王五', mobile: '13900000000' },
  products: [{ id: 1, type: 1, type_name: '', product_id: 3, product_name: '洗车', price: 30, number: 2, total_price: '60', staffs: [] }],
  total_original_price: '60.00',
  deduct_amount: 0,
  balance: 0,
  pay_amount: '60.00',
  payment: { name: '现金' },
  ...over,
});

describe('receipt content', () => {
  test('print time is the zh-CN short form with a 24-hour clock', () => {
    expect(printTime(NOW)).toBe('2026/1/5 09:03:07');
    expect(printTime(new Date(2026, 11, 17, 23, 59, 0))).toBe('2026/12/17 23:59:00');
  });

  test('a member sale with every switch on', () => {
    const c = receiptContent(config(), order(), NOW);
    expect(c.heading).toBe('星光店');
    expect(c.infoLines).toEqual([
      '会员名：王五',
      '手机号：13900000000',
      '门店电话：021-5555',
      '门店地址：人民路 1 号',
      '操作人：收银员甲',
      '创单时间：2026-01-05 09:00:00',
      '打印时间：2026/1/5 09:03:07',
    ]);
    expect(c.orderLines).toEqual([{ name: '洗车', number: 2, amount: '60.00' }]);
    expect(c.barcode).toBe('T2026001');
    expect(c.qrCode).toBe('store-9');
  });

  test.each([
    ['a walk-in sale has no member lines', config(), { member: { avatar: '', name: '', mobile: '' } }, ['会员名：', '手机号：']],
    ['member_mobile off drops the mobile', config({ member_mobile: false }), {}, ['手机号：']],
    ['member_name off drops the name', config({ member_name: false }), {}, ['会员名：']],
    ['phone, address and operator off', config({ phone: false, address: false, operator: false }), {}, ['门店电话：', '门店地址：', '操作人：']],
    ['empty store values', config({ store_contact_mobile: '', store_address: undefined }), {}, ['门店电话：', '门店地址：']],
    ['no operator name', config(), { operator: { name: '' } }, ['操作人：']],
  ] as [string, PrintConfig, Partial<OrderRecord>, string[]][])('%s', (_what, cfg, over, absent) => {
    const lines = receiptContent(cfg, order(over), NOW).infoLines;
    for (const label of absent) expect(lines.some((l) => l.startsWith(label))).toBe(false);
    expect(lines.slice(-2)).toEqual(['创单时间：2026-01-05 09:00:00', '打印时间：2026/1/5 09:03:07']);
  });

  test('creation time is empty when absent', () => {
    const lines = receiptContent(config(), order({ created_at: undefined as unknown as string }), NOW).infoLines;
    expect(lines).toContain('创单时间：');
  });

  test.each([
    ['only the total, the amount paid, payment and number', {}, ['总计：60.00', '实际支付：60.00', '支付方式：现金', '订单号：T2026001']],
    [
      'discount and balance above 0',
      { deduct_amount: '5', balance: 20.5, pay_amount: '34.5' },
      ['总计：60.00', '优惠金额：5.00', '余额支付：20.50', '实际支付：34.50', '支付方式：现金', '订单号：T2026001'],
    ],
    [
      'missing amounts count as 0 and a nameless payment is left out',
      { total_original_price: undefined, pay_amount: '0.00', payment: { name: '' }, order_number: '' },
      ['总计：0.00', '订单号：'],
    ],
  ] as [string, Partial<OrderRecord>, string[]][])('payment lines: %s', (_what, over, lines) => {
    expect(receiptContent(config(), order(over), NOW).paymentLines).toEqual(lines);
  });

  test.each([
    ['barcode off', config({ barcode: false }), {}, { barcode: null, qrCode: 'store-9' }],
    ['no order number', config(), { order_number: '' }, { barcode: null, qrCode: 'store-9' }],
    ['QR code off', config({ qrcode: false }), {}, { barcode: 'T2026001', qrCode: null }],
    ['no store QR value', config({ store_qrcode: '' }), {}, { barcode: 'T2026001', qrCode: null }],
  ] as [string, PrintConfig, Partial<OrderRecord>, object][])('%s', (_what, cfg, over, expected) => {
    const c = receiptContent(cfg, order(over), NOW);
    expect({ barcode: c.barcode, qrCode: c.qrCode }).toEqual(expected);
  });
});

// What a receipt says, independent of how it is drawn: the bitmap and the
// browser's HTML receipt both print exactly these texts in this order.
import type { Amount, OrderRecord } from '@/shared/order-record';
import type { PrintConfig } from './print-config';

export interface ReceiptOrderLine {
  name: string;
  number: number;
  amount: string;
}

export interface ReceiptContent {
  heading: string;
  infoLines: string[];
  orderLines: ReceiptOrderLine[];
  paymentLines: string[];
  // The order number as stored, or null when no barcode is printed.
  barcode: string | null;
  // The store's QR code value, or null when no QR code is printed.
  qrCode: string | null;
  endnote: string;
}

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

function amountOf(value: Amount | null | undefined): number {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
}

export const money = (value: Amount | null | undefined): string => amountOf(value).toFixed(2);

const two = (n: number) => String(n).padStart(2, '0');

// The Chinese short form with a 24-hour clock, as zh-CN shows a date and
// time: year/month/day without padding, the clock padded.
export function printTime(now: Date): string {
  const date = `${now.getFullYear()}/${now.getMonth() + 1}/${now.getDate()}`;
  return `${date} ${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`;
}

export function receiptContent(config: PrintConfig, order: OrderRecord, now: Date): ReceiptContent {
  const infoLines: string[] = [];
  const info = (on: boolean, label: string, value: unknown) => {
    if (on && text(value) !== '') infoLines.push(label + text(value));
  };
  info(config.member_name, '会员名：', order.member?.name);
  info(config.member_mobile, '手机号：', order.member?.mobile);
  info(config.phone, '门店电话：', config.store_contact_mobile);
  info(config.address, '门店地址：', config.store_address);
  info(config.operator, '操作人：', order.operator?.name);
  infoLines.push('创单时间：' + text(order.created_at));
  infoLines.push('打印时间：' + printTime(now));

  const orderLines = (order.products ?? []).map((line) => ({
    name: text(line.product_name),
    number: line.number,
    amount: money(line.total_price),
  }));

  const paymentLines = ['总计：' + money(order.total_original_price)];
  const ifAbove0 = (label: string, value: Amount | undefined) => {
    if (amountOf(value) > 0) paymentLines.push(label + money(value));
  };
  ifAbove0('优惠金额：', order.deduct_amount);
  ifAbove0('余额支付：', order.balance);
  ifAbove0('实际支付：', order.pay_amount);
  if (text(order.payment?.name) !== '') paymentLines.push('支付方式：' + text(order.payment?.name));
  paymentLines.push('订单号：' + text(order.order_number));

  const orderNumber = text(order.order_number);
  const qr = text(config.store_qrcode);
  return {
    heading: text(config.name),
    infoLines,
    orderLines,
    paymentLines,
    barcode: config.barcode && orderNumber !== '' ? orderNumber : null,
    qrCode: config.qrcode && qr !== '' ? qr : null,
    endnote: text(config.endnote),
  };
}

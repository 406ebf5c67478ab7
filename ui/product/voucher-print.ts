// A stock voucher on paper: the printable document for the browser's print
// dialog, and the same facts as receipt content for the desktop window's
// silent receipt printer.
import { escapeHtml, type ReceiptContent } from '@/print';
import { DIRECTION_WORDS, fixed2, subTypeText, subtotal } from './stock-rules';
import type { Direction, StockVoucher } from './stock-types';

export const NO_LINES = '无商品明细';
export const FOOTER = '本单据由Tolvane自动生成。';

function facts(direction: Direction, v: StockVoucher): [string, string][] {
  const noun = DIRECTION_WORDS[direction].noun;
  return [
    ['单据号：', v.order_no ?? ''],
    [`${noun}方式：`, subTypeText(v.sub_type)],
    [`${noun}时间：`, v.date ?? ''],
    ['操作人：', v.operator ?? ''],
    ['创建时间：', v.created_at ?? ''],
    ['备注：', v.remark ? v.remark : '-'],
  ];
}

export function voucherTotal(v: StockVoucher): string {
  const fen = (v.products ?? []).reduce((sum, p) => sum + Math.round(Number(subtotal(p.quantity, p.price)) * 100), 0);
  return (fen / 100).toFixed(2);
}

const STYLE = `
body { font-family: "Microsoft YaHei", "PingFang SC", sans-serif; color: #000; margin: 16mm 12mm; font-size: 11pt; }
h1 { text-align: center; font-size: 18pt; margin: 0 0 8mm; }
.facts { display: grid; grid-template-columns: 1fr 1fr; gap: 2mm 8mm; margin-bottom: 6mm; }
.facts div { word-break: break-all; }
table { width: 100%; border-collapse: collapse; }
th, td { border: 1px solid #000; padding: 1.5mm 2mm; text-align: left; }
td.num { text-align: right; }
.total { text-align: right; margin-top: 4mm; font-weight: bold; }
.footer { margin-top: 10mm; text-align: center; color: #555; font-size: 9pt; }
`;

export function voucherHtml(direction: Direction, v: StockVoucher): string {
  const heading = `${DIRECTION_WORDS[direction].noun}单`;
  const factRows = facts(direction, v)
    .map(([label, value]) => `<div>${escapeHtml(label)}${escapeHtml(value)}</div>`)
    .join('');
  const lines = v.products ?? [];
  const body =
    lines.length === 0
      ? `<tr><td colspan="5" style="text-align:center">${NO_LINES}</td></tr>`
      : lines
          .map(
            (p, i) =>
              `<tr><td>${i + 1}</td><td>${escapeHtml(p.name)}</td><td class="num">${escapeHtml(p.quantity)}</td>` +
              `<td class="num">${fixed2(p.price)}</td><td class="num">${subtotal(p.quantity, p.price)}</td></tr>`,
          )
          .join('');
  return (
    `<!doctype html><html lang="zh-CN"><head><meta charset="UTF-8"><title>${heading}</title>` +
    `<style>${STYLE}</style></head><body><h1>${heading}</h1><div class="facts">${factRows}</div>` +
    '<table><thead><tr><th>序号</th><th>商品名称</th><th>数量</th><th>单价(元)</th><th>小计(元)</th></tr></thead>' +
    `<tbody>${body}</tbody></table><div class="total">合计金额：¥${voucherTotal(v)}</div>` +
    `<div class="footer">${FOOTER}</div></body></html>`
  );
}

// The same facts laid out by the receipt printer: one line per product with
// its quantity and subtotal, the total below.
export function voucherReceipt(direction: Direction, v: StockVoucher): ReceiptContent {
  const lines = v.products ?? [];
  return {
    heading: `${DIRECTION_WORDS[direction].noun}单`,
    infoLines: facts(direction, v).map(([label, value]) => label + value),
    orderLines:
      lines.length === 0
        ? [{ name: NO_LINES, number: 0, amount: '' }]
        : lines.map((p) => ({ name: p.name, number: Number(p.quantity), amount: subtotal(p.quantity, p.price) })),
    paymentLines: [`合计金额：¥${voucherTotal(v)}`],
    barcode: null,
    qrCode: null,
    endnote: FOOTER,
  };
}

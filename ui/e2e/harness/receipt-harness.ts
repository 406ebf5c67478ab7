// Lays receipts out on a real canvas for the pixel test and the layout
// benchmark, through the same functions the print after a sale uses.
import { emptyOrderRecord, type OrderRecord } from '@/order/types';
import { DEFAULT_PRINT_CONFIG, type PrintConfig } from '@/print/print-config';
import { receiptContent } from '@/print/receipt-content';
import { renderReceiptBitmap, type ReceiptBitmap } from '@/print/receipt-bitmap';
import { BAR_HEIGHT, barcodeStartX, BARCODE_UNITS, drawReceipt } from '@/print/receipt-layout';
import { code39Elements } from '@/print/code39';
import { loadQrImage } from '@/print/qr-image';

export interface HarnessReceipt {
  orderNumber: string;
  lines: number;
  qr: boolean;
}

function orderOf(receipt: HarnessReceipt): OrderRecord {
  return {
    ...emptyOrderRecord(),
    order_number: receipt.orderNumber,
    created_at: '2026-12-17 10:00:00',
    operator: { name: '收银员' },
    member: { avatar: '', name: '王五', mobile: '13900000000' },
    products: Array.from({ length: receipt.lines }, (_, i) => ({
      id: i + 1,
      type: 1,
      type_name: '',
      product_id: i + 1,
      product_name: `商品${i + 1}号${'长'.repeat(i % 16)}`,
      price: 10,
      number: (i % 3) + 1,
      total_price: ((i % 3) + 1) * 10,
      staffs: [],
    })),
    total_original_price: 600,
    deduct_amount: 20,
    balance: 50,
    pay_amount: 530,
    payment: { name: '现金' },
  };
}

const config = (receipt: HarnessReceipt): PrintConfig => ({
  ...DEFAULT_PRINT_CONFIG,
  name: '端到端小票门店',
  endnote: '谢谢惠顾，欢迎再来',
  store_contact_mobile: '021-55550000',
  store_address: '人民路 100 号',
  store_qrcode: receipt.qr ? 'store-qr' : '',
});

// A stand-in for the store's QR picture: a 29 × 29 module pattern drawn on a
// canvas, so that the page needs no service to load it from.
async function qrPicture(): Promise<HTMLImageElement | null> {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 290;
  const g = canvas.getContext('2d')!;
  g.fillStyle = '#fff';
  g.fillRect(0, 0, 290, 290);
  g.fillStyle = '#000';
  for (let r = 0; r < 29; r += 1) for (let c = 0; c < 29; c += 1) if ((r * 7 + c * 13) % 5 < 2) g.fillRect(c * 10, r * 10, 10, 10);
  return loadQrImage(canvas.toDataURL('image/png'));
}

let last: ReceiptBitmap | null = null;

async function render(receipt: HarnessReceipt) {
  const content = receiptContent(config(receipt), orderOf(receipt), new Date(2026, 11, 17, 10, 5, 0));
  const qr = receipt.qr ? await qrPicture() : null;
  last = renderReceiptBitmap(content, qr);
  // Where the layout put the bars: the same pass on a canvas of its own,
  // with the same fonts and so the same wrapping.
  const canvas = document.createElement('canvas');
  canvas.width = last.width;
  canvas.height = last.height;
  const marks = drawReceipt(canvas.getContext('2d')!, content, last.height, qr);
  return {
    width: last.width,
    height: last.height,
    heightMm: last.heightMm,
    barTop: marks.barTop,
    bottom: marks.bottom,
    barStart: barcodeStartX(receipt.orderNumber),
    elements: code39Elements(receipt.orderNumber, BARCODE_UNITS),
    barHeight: BAR_HEIGHT,
  };
}

const dark = (b: ReceiptBitmap, x: number, y: number) => {
  const i = (y * b.width + x) * 4;
  return b.pixels[i] + b.pixels[i + 1] + b.pixels[i + 2] < 3 * 128;
};

// Runs of dark and light pixels along one row of the last bitmap.
function rowRuns(y: number, from: number) {
  const b = last!;
  const runs: { bar: boolean; width: number }[] = [];
  for (let x = from; x < b.width; x += 1) {
    const bar = dark(b, x, y);
    const tail = runs[runs.length - 1];
    if (tail && tail.bar === bar) tail.width += 1;
    else runs.push({ bar, width: 1 });
  }
  return runs;
}

// The rows holding any dark pixel, top to bottom.
function darkRows() {
  const b = last!;
  const rows: number[] = [];
  for (let y = 0; y < b.height; y += 1) {
    for (let x = 0; x < b.width; x += 1) {
      if (dark(b, x, y)) {
        rows.push(y);
        break;
      }
    }
  }
  return rows;
}

async function bench(receipt: HarnessReceipt, runs: number) {
  const content = receiptContent(config(receipt), orderOf(receipt), new Date());
  const qr = receipt.qr ? await qrPicture() : null;
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const t0 = performance.now();
    const bitmap = renderReceiptBitmap(content, qr);
    times.push(performance.now() - t0);
    if (bitmap.pixels.length === 0) throw new Error('empty bitmap');
  }
  return times;
}

declare global {
  interface Window {
    receiptHarness: {
      render: typeof render;
      rowRuns: typeof rowRuns;
      darkRows: typeof darkRows;
      bench: typeof bench;
    };
  }
}

window.receiptHarness = { render, rowRuns, darkRows, bench };
document.body.dataset.ready = 'true';

import { describe, expect, test } from 'vitest';
import {
  BAR_HEIGHT,
  BODY_LINE_HEIGHT,
  barcodeStartX,
  drawReceipt,
  estimateHeight,
  heightMmOf,
  namePieces,
  PX_PER_MM,
  QR_SIZE,
} from './receipt-layout';
import { renderReceiptBitmap, NO_CANVAS_CONTEXT, TAIL_PX } from './receipt-bitmap';
import type { ReceiptContent } from './receipt-content';
import { recordingCanvas, recordingSurface } from './testing/recording-surface';

const content = (over: Partial<ReceiptContent> = {}): ReceiptContent => ({
  heading: '星光店',
  infoLines: ['操作人：甲', '打印时间：2026/1/5 9:03'],
  orderLines: [{ name: '洗车', number: 1, amount: '30.00' }],
  paymentLines: ['总计：30.00', '订单号：A1'],
  barcode: null,
  qrCode: null,
  endnote: '',
  ...over,
});

const L = BODY_LINE_HEIGHT;
// Margins, heading block and the two dividers: every receipt has them.
const FIXED = 2 * 15 + 24 + 2 * PX_PER_MM + 16 + 16;

describe('receipt layout', () => {
  test('the constants the paper asks for', () => {
    expect(Math.round(58 * PX_PER_MM)).toBe(438);
    expect(BAR_HEIGHT).toBeCloseTo(83.15, 2);
    expect(QR_SIZE).toBeCloseTo(181.42, 2);
    expect(L).toBeGreaterThan(18);
  });

  test.each([
    ['two info lines, one order line, two payment lines', content(), 5 * L],
    ['an info line of 23 characters takes two rows', content({ infoLines: ['门'.repeat(23)] }), 5 * L],
    ['an info line of exactly 22 characters takes one row', content({ infoLines: ['门'.repeat(22)] }), 4 * L],
    ['a name of 30 characters takes three rows', content({ orderLines: [{ name: '品'.repeat(30), number: 1, amount: '1.00' }] }), 7 * L],
    ['an empty name still takes a row', content({ orderLines: [{ name: '', number: 1, amount: '1.00' }] }), 5 * L],
    ['barcode', content({ barcode: 'A1' }), 5 * L + 11 * PX_PER_MM + 16],
    ['QR code, reserved whether or not it loads', content({ qrCode: 'x' }), 5 * L + 24 * PX_PER_MM + 8],
    ['endnote', content({ endnote: '再见' }), 5 * L + 20],
  ])('height estimate: %s', (_what, c, variable) => {
    expect(estimateHeight(c)).toBe(Math.ceil(FIXED + variable) + 80);
  });

  test.each([
    [600, Math.ceil(600 / PX_PER_MM) + 4],
    [1000, 137],
  ])('a height of %i pixels feeds %i mm', (height, mm) => {
    expect(heightMmOf(height)).toBe(mm);
  });

  test('a 30-character name prints on three rows with number and amount on the first', () => {
    const name = '一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉';
    expect(namePieces(name)).toEqual(['一二三四五六七八九十甲乙', '丙丁戊己庚辛壬癸子丑寅卯', '辰巳午未申酉']);
    const r = recordingSurface();
    drawReceipt(r.surface, content({ orderLines: [{ name, number: 3, amount: '90.00' }] }), 800, null);
    const rows = r.texts.filter((t) => namePieces(name).includes(t.text));
    expect(rows.map((t) => t.x)).toEqual([15, 15, 15]);
    expect(rows[1].y - rows[0].y).toBe(L);
    expect(rows[2].y - rows[1].y).toBe(L);
    const figure = r.texts.find((t) => t.text === '3  90.00')!;
    expect(figure).toMatchObject({ x: 423, y: rows[0].y, align: 'right' });
  });

  test('information lines wrap by measured width at 408 pixels', () => {
    // 18 pixels per character: 22 fit (396), the 23rd would not (414).
    const r = recordingSurface(18);
    const line = '门'.repeat(30);
    drawReceipt(r.surface, content({ infoLines: [line] }), 800, null);
    const rows = r.texts.filter((t) => t.text.startsWith('门'));
    expect(rows.map((t) => Array.from(t.text).length)).toEqual([22, 8]);
    expect(rows[1].y - rows[0].y).toBe(L);
  });

  test('the heading is bold 24 px, centred, and the first info line starts 32 below it', () => {
    const r = recordingSurface();
    drawReceipt(r.surface, content(), 800, null);
    expect(r.texts[0]).toMatchObject({ text: '星光店', x: 219, y: 15, align: 'center' });
    expect(r.texts[0].font).toMatch(/^bold 24px "Microsoft YaHei", "PingFang SC", sans-serif$/);
    expect(r.texts[1]).toMatchObject({ x: 15, y: 15 + 32 });
  });

  test('dividers are dashed 8/6 from 15 to 423', () => {
    const r = recordingSurface();
    drawReceipt(r.surface, content(), 800, null);
    expect(r.lines).toHaveLength(2);
    for (const line of r.lines) {
      expect(line).toMatchObject({ dash: [8, 6] });
      expect([line.from[0], line.to[0]]).toEqual([15, 423]);
    }
  });

  test.each([
    ['10 characters are centred', '1234567890', 27, 27 + 384],
    ['11 characters start at the margin', '12345678901', 15, 15 + 416],
    ['12 characters start at the margin and run off the edge', '123456789012', 15, 438],
    ['20 characters likewise', 'A'.repeat(20), 15, 438],
  ])('barcode: %s', (_what, number, start, end) => {
    expect(barcodeStartX(number)).toBe(start);
    const r = recordingSurface();
    drawReceipt(r.surface, content({ barcode: number }), 1200, null);
    const bars = r.rects.filter((b) => b.fill === '#000000');
    expect(bars[0].x).toBe(start);
    expect(bars.every((b) => b.h === BAR_HEIGHT && b.x < 438)).toBe(true);
    const last = bars.at(-1)!;
    expect(Math.min(438, last.x + last.w)).toBeLessThanOrEqual(end);
    // The caption is the number as stored, centred under the bars.
    const caption = r.texts.find((t) => t.text === number)!;
    expect(caption.y).toBeCloseTo(bars[0].y + BAR_HEIGHT + 4, 6);
    expect(caption).toMatchObject({ x: 219, align: 'center' });
  });

  test('the QR code is a centred 24 mm square; without its picture nothing is drawn', () => {
    const r = recordingSurface();
    drawReceipt(r.surface, content({ qrCode: 'x', endnote: '再见' }), 1200, {} as CanvasImageSource);
    expect(r.images).toHaveLength(1);
    expect(r.images[0].x).toBeCloseTo((438 - QR_SIZE) / 2, 6);
    expect(r.images[0].w).toBeCloseTo(QR_SIZE, 6);
    const endnote = r.texts.find((t) => t.text === '再见')!;
    expect(endnote.y).toBeCloseTo(r.images[0].y + QR_SIZE + 4 + 6, 6);

    const without = recordingSurface();
    drawReceipt(without.surface, content({ qrCode: 'x' }), 1200, null);
    expect(without.images).toEqual([]);
  });

  test('the layout ends inside the estimated height', () => {
    const big = content({
      infoLines: Array.from({ length: 7 }, () => '门'.repeat(40)),
      orderLines: Array.from({ length: 30 }, (_, i) => ({ name: '品'.repeat(i % 30), number: i, amount: '1.00' })),
      paymentLines: ['总计：1.00', '实际支付：1.00', '支付方式：现金', '订单号：20261217000001'],
      barcode: '20261217000001',
      qrCode: 'x',
      endnote: '谢谢惠顾',
    });
    const r = recordingSurface(18);
    const height = estimateHeight(big);
    drawReceipt(r.surface, big, height, {} as CanvasImageSource);
    const lowest = Math.max(...r.texts.map((t) => t.y + 24), ...r.images.map((i) => i.y + i.h));
    expect(lowest).toBeLessThan(height);
  });
});

describe('receipt bitmap', () => {
  // The paper ends a few millimetres below the last drawn row, whatever the
  // estimate reserved: a short sale does not feed a long blank tail.
  test.each([
    ['a two-line sale', content()],
    ['a sale with barcode and endnote', content({ barcode: '20261217000001', endnote: '谢谢惠顾' })],
  ])('%s: RGBA bytes cut just below the last drawn row', (_what, c) => {
    const { canvas, texts } = recordingCanvas();
    const bitmap = renderReceiptBitmap(c, null, () => canvas);
    const lastRow = Math.max(...texts.map((t) => t.y)) + BODY_LINE_HEIGHT;
    expect(bitmap.width).toBe(438);
    expect(bitmap.height).toBeLessThan(estimateHeight(c));
    expect(bitmap.height).toBeGreaterThanOrEqual(lastRow);
    expect(bitmap.height - lastRow).toBeLessThanOrEqual(TAIL_PX + BODY_LINE_HEIGHT);
    expect(bitmap.pixels).toBeInstanceOf(Uint8Array);
    expect(bitmap.pixels.length).toBe(438 * bitmap.height * 4);
    expect(bitmap.heightMm).toBe(heightMmOf(bitmap.height));
  });

  test('a receipt that outgrows the estimate is drawn again on a taller canvas, nothing cut', () => {
    // A surface twice as wide per character as the estimate counts wraps
    // every information line into more rows than were reserved.
    const long = content({ infoLines: Array.from({ length: 12 }, () => '门'.repeat(40)) });
    const { canvas, texts } = recordingCanvas(40);
    const bitmap = renderReceiptBitmap(long, null, () => canvas);
    const lastRow = Math.max(...texts.map((t) => t.y)) + BODY_LINE_HEIGHT;
    expect(lastRow).toBeGreaterThan(estimateHeight(long));
    expect(bitmap.height).toBeGreaterThanOrEqual(lastRow);
  });

  test('a canvas without a 2D context fails with its message', () => {
    const canvas = { getContext: () => null } as unknown as HTMLCanvasElement;
    expect(() => renderReceiptBitmap(content(), null, () => canvas)).toThrow(NO_CANVAS_CONTEXT);
  });
});

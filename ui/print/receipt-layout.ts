// The receipt as a 58 mm bitmap: constants, the height estimate and the one
// drawing pass. Drawing goes through the few canvas calls it needs, so the
// layout can be checked against a recording surface as well as a real canvas.
import { code39Elements, code39Width } from './code39';
import type { ReceiptContent } from './receipt-content';

// 96 dpi at twice the density: about 7.559 pixels per millimetre.
export const PX_PER_MM = (96 / 25.4) * 2;
export const RECEIPT_WIDTH = Math.round(58 * PX_PER_MM); // 438
export const MARGIN = Math.round(2 * PX_PER_MM); // 15
export const TEXT_WIDTH = RECEIPT_WIDTH - 2 * MARGIN; // 408
const RIGHT = MARGIN + TEXT_WIDTH; // 423

// Cursor advance of every information, order and payment line. The body type
// is 18 px; 26 leaves 8 px between lines, so glyphs with descenders and the
// next line's tall characters never touch, and matches the heading's ratio
// of advance to type size (28 for 24).
export const BODY_LINE_HEIGHT = 26;

export const FONT_FAMILY = '"Microsoft YaHei", "PingFang SC", sans-serif';
const HEADING_FONT = `bold 24px ${FONT_FAMILY}`;
const BODY_FONT = `18px ${FONT_FAMILY}`;
const CAPTION_FONT = `16px ${FONT_FAMILY}`;

export const BARCODE_UNITS = { narrow: 2, wide: 6 };
export const BAR_HEIGHT = 11 * PX_PER_MM; // 83.15
export const QR_SIZE = 24 * PX_PER_MM; // 181.42
const INFO_CHARS_PER_ROW = 22;
const NAME_CHARS_PER_ROW = 12;
const HEIGHT_SLACK = 80;

// The canvas calls the layout makes; a 2D context of a canvas has them all.
export interface ReceiptSurface {
  font: string;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
  fillStyle: string | CanvasGradient | CanvasPattern;
  strokeStyle: string | CanvasGradient | CanvasPattern;
  lineWidth: number;
  fillRect(x: number, y: number, w: number, h: number): void;
  fillText(text: string, x: number, y: number): void;
  measureText(text: string): { width: number };
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  stroke(): void;
  setLineDash(segments: number[]): void;
  drawImage(image: CanvasImageSource, dx: number, dy: number, dw: number, dh: number): void;
}

const chars = (s: string) => Array.from(s);
const rowsOf = (s: string, perRow: number) => Math.max(1, Math.ceil(chars(s).length / perRow));

// The name cut into pieces of twelve characters, at least one piece.
export function namePieces(name: string): string[] {
  const all = chars(name);
  const pieces: string[] = [];
  for (let i = 0; i < all.length; i += NAME_CHARS_PER_ROW) pieces.push(all.slice(i, i + NAME_CHARS_PER_ROW).join(''));
  return pieces.length ? pieces : [''];
}

// Counted in characters rather than measured, before any canvas exists; the
// QR code's space is reserved whether or not its image loads.
export function estimateHeight(content: ReceiptContent): number {
  let h = 2 * MARGIN;
  h += 12 * 2 + 2 * PX_PER_MM;
  for (const line of content.infoLines) h += rowsOf(line, INFO_CHARS_PER_ROW) * BODY_LINE_HEIGHT;
  h += 16;
  for (const line of content.orderLines) h += rowsOf(line.name, NAME_CHARS_PER_ROW) * BODY_LINE_HEIGHT;
  h += 16;
  h += content.paymentLines.length * BODY_LINE_HEIGHT;
  if (content.barcode !== null) h += 11 * PX_PER_MM + 16;
  if (content.qrCode !== null) h += 24 * PX_PER_MM + 8;
  if (content.endnote !== '') h += 20;
  return Math.ceil(h) + HEIGHT_SLACK;
}

// Where the bars begin: centred, but never left of the margin; a barcode
// wider than the paper runs off the right edge instead.
export function barcodeStartX(orderNumber: string): number {
  return Math.max(MARGIN, (RECEIPT_WIDTH - code39Width(orderNumber, BARCODE_UNITS)) / 2);
}

export function heightMmOf(height: number): number {
  return Math.ceil(height / PX_PER_MM) + 4;
}

export interface ReceiptMarks {
  // Top of the bars, or null without a barcode.
  barTop: number | null;
  // The cursor after the last item.
  bottom: number;
}

// Draws the receipt on a white surface of RECEIPT_WIDTH × height.
export function drawReceipt(
  g: ReceiptSurface,
  content: ReceiptContent,
  height: number,
  qrImage: CanvasImageSource | null,
): ReceiptMarks {
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, RECEIPT_WIDTH, height);
  g.fillStyle = '#000000';
  g.strokeStyle = '#000000';
  g.lineWidth = 2;
  g.textBaseline = 'top';
  let y = MARGIN;

  const centred = (font: string, s: string) => {
    g.font = font;
    g.textAlign = 'center';
    g.fillText(s, RECEIPT_WIDTH / 2, y);
  };
  const wrapped = (lines: string[]) => {
    g.font = BODY_FONT;
    g.textAlign = 'left';
    for (const line of lines) {
      let row = '';
      for (const ch of chars(line)) {
        if (row !== '' && g.measureText(row + ch).width > TEXT_WIDTH) {
          g.fillText(row, MARGIN, y);
          y += BODY_LINE_HEIGHT;
          row = ch;
        } else {
          row += ch;
        }
      }
      if (row !== '') {
        g.fillText(row, MARGIN, y);
        y += BODY_LINE_HEIGHT;
      }
    }
  };
  const divider = () => {
    g.setLineDash([8, 6]);
    g.beginPath();
    g.moveTo(MARGIN, y);
    g.lineTo(RIGHT, y);
    g.stroke();
    g.setLineDash([]);
    y += 8;
  };

  centred(HEADING_FONT, content.heading);
  y += 28 + 4;
  wrapped(content.infoLines);
  divider();

  g.font = BODY_FONT;
  for (const line of content.orderLines) {
    namePieces(line.name).forEach((piece, i) => {
      g.textAlign = 'left';
      g.fillText(piece, MARGIN, y);
      if (i === 0) {
        g.textAlign = 'right';
        g.fillText(`${line.number}  ${line.amount}`, RIGHT, y);
      }
      y += BODY_LINE_HEIGHT;
    });
  }
  divider();
  wrapped(content.paymentLines);

  let barTop: number | null = null;
  if (content.barcode !== null) {
    y += 6;
    barTop = y;
    let x = barcodeStartX(content.barcode);
    for (const element of code39Elements(content.barcode, BARCODE_UNITS)) {
      if (element.bar && x < RECEIPT_WIDTH) g.fillRect(x, y, element.width, BAR_HEIGHT);
      x += element.width;
    }
    y += BAR_HEIGHT + 4;
    centred(CAPTION_FONT, content.barcode);
    y += 12;
  }

  if (qrImage) {
    y += 4;
    g.drawImage(qrImage, (RECEIPT_WIDTH - QR_SIZE) / 2, y, QR_SIZE, QR_SIZE);
    y += QR_SIZE + 4;
  }

  if (content.endnote !== '') {
    y += 6;
    centred(BODY_FONT, content.endnote);
    y += 20;
  }
  return { barTop, bottom: y };
}

// The laid-out receipt as the RGBA bytes the shell's print command takes.
import { drawReceipt, estimateHeight, heightMmOf, PX_PER_MM, RECEIPT_WIDTH, type ReceiptSurface } from './receipt-layout';
import type { ReceiptContent } from './receipt-content';

export interface ReceiptBitmap {
  width: number;
  height: number;
  // Red, green, blue, alpha per pixel; rows top to bottom.
  pixels: Uint8Array;
  heightMm: number;
}

export const NO_CANVAS_CONTEXT = '无法创建 canvas 上下文';

type Context = ReceiptSurface & { getImageData(x: number, y: number, w: number, h: number): ImageData };

// Paper fed below the last drawn row: a few millimetres, so the tear-off
// edge does not cut the endnote, and no more.
export const TAIL_PX = Math.round(3 * PX_PER_MM);

export function renderReceiptBitmap(
  content: ReceiptContent,
  qrImage: CanvasImageSource | null,
  createCanvas: () => HTMLCanvasElement = () => document.createElement('canvas'),
): ReceiptBitmap {
  // Drawn on a canvas of the estimated height (an upper bound, counted before
  // anything is measured), then cut just below what was drawn; a receipt
  // that outgrew the estimate is drawn again on a canvas of its own height.
  let canvasHeight = estimateHeight(content);
  const canvas = createCanvas();
  canvas.width = RECEIPT_WIDTH;
  canvas.height = canvasHeight;
  // Read back once in full: a canvas kept in memory spares the copy out of
  // a GPU surface.
  let g = canvas.getContext('2d', { willReadFrequently: true }) as Context | null;
  if (!g) throw new Error(NO_CANVAS_CONTEXT);
  let { bottom } = drawReceipt(g, content, canvasHeight, qrImage);
  const needed = Math.ceil(bottom) + TAIL_PX;
  if (needed > canvasHeight) {
    canvasHeight = needed;
    canvas.height = canvasHeight;
    g = canvas.getContext('2d', { willReadFrequently: true }) as Context | null;
    if (!g) throw new Error(NO_CANVAS_CONTEXT);
    bottom = drawReceipt(g, content, canvasHeight, qrImage).bottom;
  }
  const height = Math.min(canvasHeight, Math.ceil(bottom) + TAIL_PX);
  // Image data is already a copy of the canvas, detached from it; viewing its
  // buffer as bytes spares copying several megabytes once more.
  const data = g.getImageData(0, 0, RECEIPT_WIDTH, height).data;
  const pixels = new Uint8Array(data.buffer, data.byteOffset, data.length);
  return { width: RECEIPT_WIDTH, height, pixels, heightMm: heightMmOf(height) };
}

// The laid-out receipt as the RGBA bytes the shell's print command takes.
import { drawReceipt, estimateHeight, heightMmOf, RECEIPT_WIDTH, type ReceiptSurface } from './receipt-layout';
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

export function renderReceiptBitmap(
  content: ReceiptContent,
  qrImage: CanvasImageSource | null,
  createCanvas: () => HTMLCanvasElement = () => document.createElement('canvas'),
): ReceiptBitmap {
  const height = estimateHeight(content);
  const canvas = createCanvas();
  canvas.width = RECEIPT_WIDTH;
  canvas.height = height;
  // Read back once in full: a canvas kept in memory spares the copy out of
  // a GPU surface.
  const g = canvas.getContext('2d', { willReadFrequently: true }) as Context | null;
  if (!g) throw new Error(NO_CANVAS_CONTEXT);
  drawReceipt(g, content, height, qrImage);
  // Image data is already a copy of the canvas, detached from it; viewing its
  // buffer as bytes spares copying several megabytes once more.
  const data = g.getImageData(0, 0, RECEIPT_WIDTH, height).data;
  const pixels = new Uint8Array(data.buffer, data.byteOffset, data.length);
  return { width: RECEIPT_WIDTH, height, pixels, heightMm: heightMmOf(height) };
}

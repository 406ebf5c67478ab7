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
  const g = canvas.getContext('2d') as Context | null;
  if (!g) throw new Error(NO_CANVAS_CONTEXT);
  drawReceipt(g, content, height, qrImage);
  const data = g.getImageData(0, 0, RECEIPT_WIDTH, height).data;
  // A copy of its own, not a view of the canvas's buffer.
  const pixels = new Uint8Array(data.length);
  pixels.set(data);
  return { width: RECEIPT_WIDTH, height, pixels, heightMm: heightMmOf(height) };
}

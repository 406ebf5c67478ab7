// A drawing surface that records what the layout draws, with a fixed width
// per character so that wrapping is predictable without a real canvas.
import type { ReceiptSurface } from '../receipt-layout';

export interface DrawnText {
  text: string;
  x: number;
  y: number;
  font: string;
  align: CanvasTextAlign;
}

export interface DrawnRect {
  x: number;
  y: number;
  w: number;
  h: number;
  fill: string;
}

export function recordingSurface(charWidth = 18) {
  const texts: DrawnText[] = [];
  const rects: DrawnRect[] = [];
  const lines: { from: [number, number]; to: [number, number]; dash: number[] }[] = [];
  const images: { x: number; y: number; w: number; h: number }[] = [];
  let dash: number[] = [];
  let from: [number, number] = [0, 0];
  const surface: ReceiptSurface & { getImageData(x: number, y: number, w: number, h: number): ImageData } = {
    font: '',
    textAlign: 'left',
    textBaseline: 'alphabetic',
    fillStyle: '#000000',
    strokeStyle: '#000000',
    lineWidth: 1,
    fillRect(x, y, w, h) {
      rects.push({ x, y, w, h, fill: String(this.fillStyle) });
    },
    fillText(text, x, y) {
      texts.push({ text, x, y, font: this.font, align: this.textAlign });
    },
    measureText: (text) => ({ width: Array.from(text).length * charWidth }),
    beginPath() {},
    moveTo(x, y) {
      from = [x, y];
    },
    lineTo(x, y) {
      lines.push({ from, to: [x, y], dash: [...dash] });
    },
    stroke() {},
    setLineDash(segments) {
      dash = segments;
    },
    drawImage(_image, x, y, w, h) {
      images.push({ x, y, w, h });
    },
    getImageData(_x, _y, w, h) {
      return { data: new Uint8ClampedArray(w * h * 4).fill(255), width: w, height: h } as unknown as ImageData;
    },
  };
  return { surface, texts, rects, lines, images };
}

// A canvas element whose 2D context is a recording surface.
export function recordingCanvas(charWidth = 18) {
  const recording = recordingSurface(charWidth);
  const canvas = { width: 0, height: 0, getContext: () => recording.surface } as unknown as HTMLCanvasElement;
  return { canvas, ...recording };
}

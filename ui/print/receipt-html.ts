// The receipt for the browser's print dialog: the same content as the bitmap,
// as a 58 mm HTML page printed from an invisible frame.
import { code39Elements } from './code39';
import type { ReceiptContent } from './receipt-content';

export function escapeHtml(value: unknown): string {
  return String(value ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const SVG_UNITS = { narrow: 1, wide: 3 };
const SVG_BAR_HEIGHT = 34;

export function barcodeSvg(orderNumber: string): string {
  let x = 0;
  const bars: string[] = [];
  for (const element of code39Elements(orderNumber, SVG_UNITS)) {
    if (element.bar) bars.push(`<rect x="${x}" y="0" width="${element.width}" height="${SVG_BAR_HEIGHT}"/>`);
    x += element.width;
  }
  return (
    `<svg class="barcode-svg" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${x} ${SVG_BAR_HEIGHT}" ` +
    `preserveAspectRatio="xMidYMid meet">${bars.join('')}</svg>`
  );
}

const STYLE = `
@page { size: 58mm 180mm; margin: 0; }
html, body { margin: 0; padding: 0; }
body { width: 58mm; background: #fff; color: #000; font-family: "Microsoft YaHei", "PingFang SC", sans-serif;
  font-size: 9pt; line-height: 1.45; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.receipt { padding: 2mm 2mm 4mm 2mm; }
.heading { text-align: center; font-size: 12pt; font-weight: bold; margin-bottom: 2mm; }
.info { word-break: break-all; overflow-wrap: anywhere; margin-bottom: 2mm; }
.divider { border-top: 1px dashed #000; margin: 2mm 0; }
.lines { width: 100%; border-collapse: collapse; }
.lines td { padding: 0.4mm 0; vertical-align: top; }
.lines .name { word-break: break-all; overflow-wrap: anywhere; }
.lines .num, .lines .amount { text-align: right; white-space: nowrap; padding-left: 1mm; }
.payment { margin-top: 1mm; }
.barcode { margin-top: 3mm; text-align: center; height: 15mm; overflow: hidden; }
.barcode-svg { display: block; width: 100%; height: 11mm; }
.barcode-text { font-size: 8pt; letter-spacing: 0.4mm; }
.qrcode { margin-top: 2mm; text-align: center; }
.qrcode img { width: 24mm; height: 24mm; filter: grayscale(1) contrast(3); }
.endnote { margin-top: 3mm; text-align: center; }
`;

// `qrUrl` is the picture's address when the receipt has a QR code.
export function receiptHtml(content: ReceiptContent, qrUrl: string | null): string {
  const parts: string[] = [];
  parts.push(`<div class="heading">${escapeHtml(content.heading)}</div>`);
  parts.push(`<div class="info">${content.infoLines.map(escapeHtml).join('<br>')}</div>`);
  parts.push('<div class="divider"></div>');
  const rows = content.orderLines.map(
    (line) =>
      `<tr><td class="name">${escapeHtml(line.name)}</td><td class="num">${escapeHtml(line.number)}</td>` +
      `<td class="amount">${escapeHtml(line.amount)}</td></tr>`,
  );
  parts.push(`<table class="lines"><tbody>${rows.join('')}</tbody></table>`);
  parts.push('<div class="divider"></div>');
  parts.push(`<div class="payment">${content.paymentLines.map(escapeHtml).join('<br>')}</div>`);
  if (content.barcode !== null) {
    parts.push(
      `<div class="barcode">${barcodeSvg(content.barcode)}` +
        `<div class="barcode-text">${escapeHtml(content.barcode)}</div></div>`,
    );
  }
  if (content.qrCode !== null && qrUrl) {
    parts.push(`<div class="qrcode"><img src="${escapeHtml(qrUrl)}" alt="店铺二维码"></div>`);
  }
  if (content.endnote !== '') parts.push(`<div class="endnote">${escapeHtml(content.endnote)}</div>`);
  return (
    '<!doctype html><html lang="zh-CN"><head><meta charset="UTF-8"><title>小票</title>' +
    `<style>${STYLE}</style></head><body><div class="receipt">${parts.join('')}</div></body></html>`
  );
}

const QR_WAIT_MS = 1500;
const REMOVE_AFTER_MS = 1000;

function imageSettled(img: HTMLImageElement | null): Promise<void> {
  if (!img || img.complete) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, QR_WAIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    img.addEventListener('load', done, { once: true });
    img.addEventListener('error', done, { once: true });
  });
}

export interface PrintFrameOptions {
  width: string;
  height: string;
  removeAfterMs: number;
}

const RECEIPT_FRAME: PrintFrameOptions = { width: '58mm', height: '180mm', removeAfterMs: REMOVE_AFTER_MS };

// Adds the frame, opens its print dialog once, and removes it a second later
// (or as `frame` says). Resolves once the dialog has been asked for.
export function printHtmlReceipt(
  html: string,
  doc: Document = document,
  frameOptions: PrintFrameOptions = RECEIPT_FRAME,
): Promise<HTMLIFrameElement> {
  const frame = doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.style.cssText = `position:fixed;left:-9999px;top:0;width:${frameOptions.width};height:${frameOptions.height};border:0;`;
  let printed = false;
  const loaded = new Promise<HTMLIFrameElement>((resolve) => {
    frame.addEventListener('load', async () => {
      if (printed) return;
      printed = true;
      const win = frame.contentWindow;
      await imageSettled(frame.contentDocument?.querySelector('img') ?? null);
      try {
        win?.focus();
        win?.print();
      } catch (error) {
        console.warn('[print-receipt] 调起打印失败', error);
      } finally {
        setTimeout(() => frame.remove(), frameOptions.removeAfterMs);
        resolve(frame);
      }
    });
  });
  frame.srcdoc = html;
  doc.body.appendChild(frame);
  return loaded;
}

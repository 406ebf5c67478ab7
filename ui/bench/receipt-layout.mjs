// Receipt bitmap: laying out a receipt of 30 order lines with barcode and QR
// code into the RGBA bitmap the shell prints (canvas, drawing, read-back and
// copy), timed in the page in Debian's chromium. Prints the median and p99.
// Usage: node bench/receipt-layout.mjs [--runs N]
import { launchBrowser, parseArgs } from '../e2e/support.mjs';
import { startHarness } from '../e2e/harness/vite-harness.mjs';

const args = parseArgs(process.argv.slice(2));
const runs = Number(args.runs || 200);
const WARMUP = 10;

const harness = await startHarness();
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(harness.url('receipt.html'), { timeout: 60000 });
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
  const receipt = { orderNumber: '20261217000123', lines: 30, qr: true };
  const info = await page.evaluate((s) => window.receiptHarness.render(s), receipt);
  const times = (await page.evaluate(([s, n]) => window.receiptHarness.bench(s, n), [receipt, runs + WARMUP])).slice(WARMUP);
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
  console.log(`receipt bitmap ${info.width} × ${info.height} (${info.heightMm} mm), 30 lines, barcode and QR code`);
  console.log(`layout into the bitmap, ${times.length} runs: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms`);
} finally {
  await browser.close();
  await harness.close();
}

// Quick order: time from a cart change (a click on a line's quantity
// button) to the new amount due shown, in Debian's chromium against a local
// store service with the demo data. Prints the median and the p99.
// Usage: node bench/cart-roundtrip.mjs --server PATH [--dist DIR] [--runs N]
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { launchBrowser, parseArgs, sql, startServer } from '../e2e/support.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const args = parseArgs(process.argv.slice(2));
const server = args.server || process.env.TOLVANE_SERVER || join(uiDir, '..', 'build', 'server', 'tolvane-server');
const dist = args.dist || join(uiDir, '..', 'dist-desktop');
const runs = Number(args.runs || 300);
const WARMUP = 20;
const ITEM = '基准测试服务';

const service = await startServer({ server, dist });
const browser = await launchBrowser();
try {
  const now = Date.now();
  sql(
    service.db,
    `INSERT INTO products (store_id, type, name, images, price, stock, created_at, updated_at)
       SELECT id, 2, '${ITEM}', '[]', 3750, 0, ${now}, ${now} FROM stores;`,
  );
  const page = await (await browser.newContext({ viewport: { width: 1366, height: 800 } })).newPage();
  await page.goto(service.url + '/login');
  await page.getByPlaceholder('请输入手机号').fill('13800000000');
  await page.getByPlaceholder('请输入密码').fill('tolvane123');
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((u) => u.pathname !== '/login');
  await page.goto(service.url + '/trade/quick-order');
  await page.getByPlaceholder('输入产品名称/服务名称/条码').fill(ITEM);
  await page.getByRole('button', { name: '搜索' }).click();
  await page.locator('.quick-order-table .cart-number').waitFor();
  await page.waitForFunction(() => document.querySelector('.trade-due-amount')?.textContent?.trim() !== '¥ 0.00');

  const samples = [];
  for (let i = 0; i < runs + WARMUP; i += 1) {
    // Up on even rounds, down on odd ones: the quantity moves between 1 and 2
    // and the amount changes every time.
    const ms = await page.evaluate(async (up) => {
      const amount = document.querySelector('.trade-due-amount');
      const buttons = document.querySelectorAll('.cart-number .arco-input-number-step-button');
      const button = buttons[up ? buttons.length - 1 : 0];
      const before = amount.textContent;
      return new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (amount.textContent !== before) {
            observer.disconnect();
            resolve(performance.now() - t0);
          }
        });
        observer.observe(amount, { characterData: true, childList: true, subtree: true });
        const t0 = performance.now();
        button.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      });
    }, i % 2 === 0);
    if (i >= WARMUP) samples.push(ms);
  }
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.min(samples.length - 1, Math.ceil(q * samples.length) - 1)];
  console.log(`cart change to amount shown, ${samples.length} runs: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, max ${samples.at(-1).toFixed(2)} ms`);
} finally {
  await browser.close();
  await service.stop();
}

// Quick order: time from a cart change (a press of a line's quantity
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

  let lastDeal = null;
  page.on('request', (r) => {
    if (r.url().endsWith('/api/store/deal/normal')) lastDeal = { body: r.postData(), auth: r.headers().authorization };
  });
  const samples = [];
  // The deal request's own share of each round trip (resource timing).
  const requests = [];
  const befores = [];
  const afters = [];
  for (let i = 0; i < runs + WARMUP; i += 1) {
    // Up on even rounds, down on odd ones: the quantity moves between 1 and 2
    // and the amount changes every time.
    const [ms, fetchMs] = await page.evaluate(async (up) => {
      const amount = document.querySelector('.trade-due-amount');
      const buttons = document.querySelectorAll('.cart-number .arco-input-number-step-button');
      const button = buttons[up ? buttons.length - 1 : 0];
      const before = amount.textContent;
      if (buttons.length < 2) return [-1, 0];
      return new Promise((resolve) => {
        setTimeout(() => resolve([-2, 0]), 5000);
        const observer = new MutationObserver(() => {
          if (amount.textContent !== before) {
            observer.disconnect();
            const deals = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/api/store/deal/normal'));
            const last = deals[deals.length - 1];
            const fetchMs = last ? last.duration : 0;
            window.__split = [(last?.startTime ?? t0) - t0, performance.now() - (last?.responseEnd ?? 0)];
            performance.clearResourceTimings();
            resolve([performance.now() - t0, fetchMs]);
          }
        });
        observer.observe(amount, { characterData: true, childList: true, subtree: true });
        const t0 = performance.now();
        // The step buttons act on mouse down (they repeat while held).
        button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
        button.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
      });
    }, i % 2 === 0);
    if (ms < 0) throw new Error(ms === -1 ? 'no quantity buttons on the cart line' : 'the amount did not change');
    const [before, after] = await page.evaluate(() => window.__split);
    if (i >= WARMUP) {
      befores.push(before);
      afters.push(after);
      samples.push(ms);
      requests.push(fetchMs);
    }
  }
  const report = (what, values) => {
    values.sort((a, b) => a - b);
    const at = (q) => values[Math.min(values.length - 1, Math.ceil(q * values.length) - 1)];
    console.log(`${what}, ${values.length} runs: median ${at(0.5).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, max ${values.at(-1).toFixed(2)} ms`);
  };
  // Reference: the same deal body posted by a bare fetch in the same page,
  // timed to its parsed JSON; the screen's own cost is the difference.
  const bare = await page.evaluate(
    async ({ url, body, auth, n }) => {
      const out = [];
      for (let i = 0; i < n; i += 1) {
        const t0 = performance.now();
        const res = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: auth }, body });
        await res.json();
        out.push(performance.now() - t0);
      }
      return out;
    },
    { url: service.url + '/api/store/deal/normal', body: lastDeal.body, auth: lastDeal.auth, n: runs },
  );
  report('cart change to amount shown', samples);
  report('  of which the deal request', requests);
  report('  before the request', befores);
  report('  after the answer', afters);
  report('reference: bare fetch of the same preview', bare);
} finally {
  await browser.close();
  await service.stop();
}

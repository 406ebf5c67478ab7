// What the end-to-end run needs around the page: a real store service on a
// fresh database, Debian's chromium, and reads of the service's database for
// the captcha answers and SMS codes a person would see.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i].startsWith('--')) args[argv[i].slice(2)] = argv[i + 1];
  }
  return args;
}

export async function startServer({ server, dist, env = {} }) {
  if (!existsSync(server)) throw new Error(`store service not found: ${server}`);
  if (!existsSync(join(dist, 'index.html'))) throw new Error(`no built UI in ${dist}; run npm run build`);
  const dir = mkdtempSync(join(tmpdir(), 'tolvane-e2e-'));
  const db = join(dir, 'store.db');
  const child = spawn(server, ['--db', db, '--port', '0', '--demo', '--dist', dist], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  const url = await new Promise((resolve, reject) => {
    const onData = (chunk) => {
      log += chunk;
      const m = /listening on (http:\/\/\S+)/.exec(log);
      if (m) resolve(m[1]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => (log += chunk));
    child.on('exit', (code) => reject(new Error(`store service ended (${code}) before listening:\n${log}`)));
  });
  const stop = async () => {
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    }
    rmSync(dir, { recursive: true, force: true });
  };
  return { url, db, stop, log: () => log };
}

export function sql(db, statement) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 5000', db, statement], { encoding: 'utf8' }).trim();
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Polls a condition instead of sleeping for a guessed time.
export async function until(what, fn, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export const toastOf = (page, text) => page.locator('.arco-message').filter({ hasText: text }).last();
// A dialog by its whole title ("新增会员" is not "新增会员等级").
export const dialogOf = (page, title) =>
  page.locator('.arco-modal').filter({
    has: page.locator('.arco-modal-title', { hasText: new RegExp(`^\\s*${title}\\s*$`) }),
  });

// Chooses the member with this mobile in a counter screen's member picker.
export async function pickCounterMember(page, member) {
  await page.getByRole('button', { name: '选择会员' }).click();
  const picker = dialogOf(page, '选择会员');
  await picker.getByPlaceholder('会员名、卡号、手机号').fill(member.mobile);
  await picker.getByRole('button', { name: '查询' }).click();
  await picker.waitFor({ state: 'hidden' });
  await page.locator('.member-bar-name').filter({ hasText: member.name }).waitFor();
}

// The card counters' common ground, in every store of the demo brand since
// the owner's session may be on any of them: a service, a count card of five
// uses of it, and one member of the main store. Prices in cents.
export function seedCountCard(db, { member, service, servicePrice, card, cardPrice }) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 2, '${service}', '', '[]', ${servicePrice}, 0, ${now}, ${now} FROM stores;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, created_at, updated_at)
      SELECT brand_id, id, '${member.name}', '${member.mobile}', '${[...member.mobile].reverse().join('')}', ${now}, ${now}
      FROM stores WHERE is_main = 1 LIMIT 1;
    INSERT INTO card_templates (store_id, type, name, price, created_at) SELECT id, 1, '${card}', ${cardPrice}, ${now} FROM stores;
    INSERT INTO card_template_items (card_id, product_id, number)
      SELECT t.id, p.id, 5 FROM card_templates t JOIN products p ON p.store_id = t.store_id AND p.name = '${service}'
      WHERE t.name = '${card}';
    `,
  );
}

// A page signed in on the card-sale counter; `bodies` gathers what is sent
// to the deal request at `dealPath`, previews and commits alike.
export async function openCardSale({ newPage, signIn, who, dealPath, viewport }) {
  const page = await newPage(viewport);
  const bodies = [];
  page.on('request', (r) => {
    if (r.url().endsWith(dealPath)) bodies.push(JSON.parse(r.postData() || '{}'));
  });
  await signIn(page, who, { from: '/trade/apply-card' });
  await page.waitForURL((u) => u.pathname === '/trade/apply-card');
  return { page, bodies };
}

// Books the card-sale counter's line once `due` shows as the amount due.
export async function settleCardSale(page, due) {
  await until('the line priced', async () => (await page.locator('.trade-due-amount').textContent()).includes(due));
  await page.locator('.trade-submit').click();
  const confirm = dialogOf(page, '确认收款');
  await confirm.getByText('订单总额：').waitFor();
  await confirm.getByRole('button', { name: '确定' }).click();
  await toastOf(page, '会员卡办理成功').waitFor();
  await confirm.waitFor({ state: 'hidden' });
}

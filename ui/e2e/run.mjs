// End to end: the built UI in Debian's chromium against a real store service
// on a fresh database. Usage: node e2e/run.mjs --server PATH --dist DIR
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { launchBrowser, parseArgs, sql, startServer, until } from './support.mjs';
import { catalogTests } from './catalog.mjs';
import { tradeTests } from './trade.mjs';
import { orderTests } from './orders.mjs';
import { receiptTests } from './receipt.mjs';
import { settingsTests } from './settings.mjs';
import { cardTests } from './cards.mjs';
import { counterTests } from './counter.mjs';
import { redeemTests } from './redeem.mjs';
import { staffTests } from './staff.mjs';
import { stockTests } from './stock.mjs';
import { marketingTests } from './marketing.mjs';
import { homeTests } from './home.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const args = parseArgs(process.argv.slice(2));
const serverPath = args.server || process.env.TOLVANE_SERVER || join(uiDir, '..', 'build', 'server', 'tolvane-server');
const dist = args.dist || process.env.TOLVANE_DIST_DIR || join(uiDir, '..', 'dist-desktop');

const OWNER = { mobile: '13800000000', password: 'tolvane123' };
const CASHIER = { mobile: '13800000001', password: 'tolvane123' };

let service;
let browser;

before(async () => {
  service = await startServer({ server: serverPath, dist });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.stop();
});

async function newPage(viewport = { width: 1366, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(30000);
  page.on('pageerror', (e) => console.log('[page error]', e.message));
  return page;
}

const pathOf = (page) => new URL(page.url()).pathname;
const queryOf = (page) => Object.fromEntries(new URL(page.url()).searchParams.entries());

async function signIn(page, who, { from = '/login' } = {}) {
  await page.goto(service.url + from);
  await page.waitForURL((u) => u.pathname === '/login');
  await page.getByPlaceholder('请输入手机号').fill(who.mobile);
  await page.getByPlaceholder('请输入密码').fill(who.password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((u) => u.pathname !== '/login');
  await page.locator('.layout-sider .arco-menu-item').first().waitFor();
}

async function signOut(page) {
  await page.locator('.user-avatar').click();
  await page.getByText('退出登录', { exact: true }).click();
  await page.waitForURL((u) => u.pathname === '/login');
}

// Asks for an SMS code through the captcha dialog, answering the captcha as
// the service drew it, and returns the code the service "sent".
async function requestSmsCode(page, mobile) {
  const before = Number(sql(service.db, `SELECT count(*) FROM sms_outbox WHERE mobile = '${mobile}'`));
  await page.getByRole('button', { name: '获取验证码' }).click();
  const dialog = page.locator('.arco-modal').filter({ hasText: '图片验证码' });
  await dialog.waitFor();
  await dialog.locator('img.captcha-img').waitFor();
  const answer = sql(service.db, 'SELECT answer FROM captchas ORDER BY created_at DESC, rowid DESC LIMIT 1');
  await dialog.getByPlaceholder('请输入图片验证码').fill(answer);
  await dialog.getByRole('button', { name: '确定' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const content = await until('the SMS code', () => {
    const rows = sql(service.db, `SELECT content FROM sms_outbox WHERE mobile = '${mobile}' ORDER BY id`).split('\n');
    return rows.length > before && rows[rows.length - 1];
  });
  const code = /\d{4,6}/.exec(content)?.[0];
  assert.ok(code, `no code in "${content}"`);
  return code;
}

describe('sign-in', () => {
  test('lands on the first entry of the side menu the user may open', async () => {
    for (const who of [OWNER, CASHIER]) {
      const page = await newPage();
      await signIn(page, who);
      const first = page.locator('.layout-sider .arco-menu-item').first();
      await until('the first entry selected', () => first.evaluate((el) => el.classList.contains('arco-menu-selected')));
      assert.notEqual(pathOf(page), '/login');
      const brandSwitch = await page.locator('.store-switch').count();
      assert.equal(brandSwitch, who === OWNER ? 1 : 0, 'only the brand administrator gets the store switch');
      await page.context().close();
    }
  });

  test('honours redirect, and sign-out from a page comes back with it', async () => {
    const page = await newPage();
    await page.goto(service.url + '/order?tab=2');
    await page.waitForURL((u) => u.pathname === '/login');
    assert.deepEqual(queryOf(page), { redirect: 'Order', tab: '2' });
    await page.getByPlaceholder('请输入手机号').fill(OWNER.mobile);
    await page.getByPlaceholder('请输入密码').fill(OWNER.password);
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForURL((u) => u.pathname === '/order');
    assert.deepEqual(queryOf(page), { tab: '2' });
    await page.locator('.arco-card-header').filter({ hasText: '订单管理' }).waitFor();

    await signOut(page);
    assert.deepEqual(queryOf(page), { tab: '2', redirect: 'Order' });
    await page.locator('.arco-message').filter({ hasText: '登出成功' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await page.context().close();
  });

  test('a wrong password shows the error line and stores no token', async () => {
    const page = await newPage();
    await page.goto(service.url + '/login');
    await page.getByPlaceholder('请输入手机号').fill(OWNER.mobile);
    await page.getByPlaceholder('请输入密码').fill('wrong-password');
    await page.getByRole('button', { name: '登录', exact: true }).click();
    const line = page.locator('.login-form-error-msg');
    await until('the error line', async () => (await line.textContent()).trim() !== '');
    assert.equal(pathOf(page), '/login');
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await page.context().close();
  });

  test('an expired sign-in opens the dialog, and signing in again starts over', async () => {
    const page = await newPage();
    await signIn(page, OWNER, { from: '/order' });
    sql(service.db, 'DELETE FROM sessions');
    // Any later request now meets an unknown token; the store switch makes one.
    await page.locator('.store-switch').click();
    await page.locator('.arco-dropdown-option').first().click();
    const dialog = page.locator('.arco-modal').filter({ hasText: '登录状态失效' });
    await dialog.waitFor();
    await dialog.getByText('您已被登出，可以取消继续留在该页面，或者重新登录').waitFor();
    await dialog.getByRole('button', { name: '重新登录' }).click();
    await page.waitForURL((u) => u.pathname === '/login');
    assert.equal(queryOf(page).redirect, 'Order');
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await page.context().close();
  });
});

describe('registration and password reset', () => {
  const mobile = '13912345678';
  const storeName = '端到端测试门店';

  test('registers a new store through captcha and SMS code', async () => {
    const page = await newPage();
    await page.goto(service.url + '/login');
    await page.getByRole('button', { name: '注册账号' }).click();
    await page.getByPlaceholder('请输入门店名称').fill(storeName);

    await page.getByPlaceholder('请选择行业').click();
    // Walk down the industry tree by its first entries until a leaf closes it.
    const panel = page.locator('.arco-cascader-panel');
    const columns = page.locator('.arco-cascader-panel-column');
    for (let level = 0; level < 5; level += 1) {
      await columns.nth(level).locator('.arco-cascader-option').first().click();
      const leaf = await until('the next level or the choice', async () =>
        (await columns.count()) > level + 1 ? 'deeper' : (await panel.isHidden()) ? 'leaf' : null,
      );
      if (leaf === 'leaf') break;
    }
    await panel.waitFor({ state: 'hidden' });
    assert.notEqual((await page.locator('#industry_id .arco-select-view-value').textContent()).trim(), '');

    await page.getByPlaceholder('请输入手机号').fill('1391234567');
    await page.getByRole('button', { name: '获取验证码' }).click();
    await page.locator('.login-form-error-msg').filter({ hasText: '请输入正确的手机号' }).waitFor();
    assert.equal(await page.locator('.arco-modal:visible').count(), 0);

    await page.getByPlaceholder('请输入手机号').fill(mobile);
    const code = await requestSmsCode(page, mobile);
    await until('the countdown', async () => /^\d+s$/.test((await page.locator('.sms-code-button').textContent()).trim()));
    assert.ok(await page.locator('.sms-code-button').isDisabled());

    await page.getByPlaceholder('请输入短信验证码').fill(code);
    await page.getByPlaceholder('请输入登录密码').fill('first-pass-1');
    await page.getByRole('button', { name: '注册', exact: true }).click();
    await page.waitForURL((u) => u.pathname === '/dashboard');
    await page.locator('.store-name').filter({ hasText: storeName }).waitFor();
    await page.context().close();
  });

  test('resets the password through captcha and SMS code', async () => {
    const page = await newPage();
    await page.goto(service.url + '/login');
    await page.getByText('忘记密码').click();
    await page.getByText('重置密码', { exact: true }).waitFor();
    await page.getByPlaceholder('请输入手机号').fill(mobile);
    // The registration's code was sent less than a minute ago; the service
    // allows one a minute, so make that one look older.
    sql(service.db, `UPDATE verify_codes SET created_at = created_at - 120000 WHERE mobile = '${mobile}'`);
    const code = await requestSmsCode(page, mobile);
    await page.getByPlaceholder('请输入短信验证码').fill(code);
    await page.getByPlaceholder('请输入新的登录密码').fill('second-pass-2');
    await page.getByRole('button', { name: '确定', exact: true }).click();
    await page.locator('.arco-message').filter({ hasText: '重置密码成功' }).waitFor();
    await page.getByText('登录Tolvane').waitFor();
    await page.context().close();

    const again = await newPage();
    await signIn(again, { mobile, password: 'second-pass-2' });
    await again.locator('.store-name').filter({ hasText: storeName }).waitFor();
    await again.context().close();
  });
});

describe('default layout', () => {
  test('turns the side menu into a drawer below 992 pixels', async () => {
    const page = await newPage();
    await signIn(page, OWNER);
    await page.setViewportSize({ width: 900, height: 800 });
    await page.locator('.layout-sider').waitFor({ state: 'detached' });
    await page.locator('.menu-toggle').click();
    const drawer = page.locator('.menu-drawer .arco-menu-item').first();
    await drawer.waitFor();
    // A click outside the drawer closes it.
    await page.mouse.click(880, 400);
    await drawer.waitFor({ state: 'hidden' });
    await page.setViewportSize({ width: 1366, height: 800 });
    await page.locator('.layout-sider').waitFor();
    assert.equal(await page.locator('.menu-toggle').count(), 0);
    await page.context().close();
  });

  test('a brand administrator switches stores', async () => {
    const page = await newPage();
    await signIn(page, OWNER);
    const current = (await page.locator('.store-switch').textContent()).trim();
    await page.locator('.store-switch').click();
    const other = page.locator('.arco-dropdown-option').filter({ hasNotText: current }).first();
    const target = (await other.textContent()).trim();
    await other.click();
    await page.locator('.store-switch').filter({ hasText: target }).waitFor();
    await page.reload();
    await page.locator('.store-switch').filter({ hasText: target }).waitFor();
    await page.context().close();
  });
});

catalogTests({ service: () => service, newPage, signIn, OWNER, CASHIER });
tradeTests({ service: () => service, newPage, signIn, OWNER });
settingsTests({ service: () => service, newPage, signIn, OWNER, CASHIER });
receiptTests({ newPage });
orderTests({ service: () => service, newPage, signIn, OWNER });
cardTests({ service: () => service, newPage, signIn, OWNER });
counterTests({ service: () => service, newPage, signIn, OWNER, CASHIER });
redeemTests({ service: () => service, newPage, signIn, OWNER });
staffTests({ service: () => service, newPage, signIn, OWNER });
stockTests({ service: () => service, newPage, signIn, OWNER });
marketingTests({ service: () => service, newPage, signIn, OWNER });
homeTests({ service: () => service, newPage, signIn, OWNER });

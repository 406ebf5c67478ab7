// End to end for what a cashier meets every day: every built screen fits the
// window, settings tabs keep their edits, a dead sign-in leads quietly to the
// sign-in page, and the cashier registers a customer at the counter and
// sells to him.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, sql, until } from './support.mjs';
import { SHOWN_SCRIPT, WINDOW_SIZES, builtScreens, steadyMeasure } from './screens.mjs';

// A form item by its label; `scope` narrows it to one dialog.
const itemOf = (page, label, scope = page) =>
  scope.locator('.arco-form-item').filter({
    has: page.locator('.arco-form-item-label', { hasText: new RegExp(`^\\s*${label}\\s*$`) }),
  });

export function counterTests({ service, newPage, signIn, OWNER, CASHIER }) {
  describe('every screen fits the window', () => {
    for (const size of WINDOW_SIZES) {
      test(`at ${size.width} × ${size.height} no built screen is taller than the window, and the pay button shows`, async () => {
        const page = await newPage(size);
        await signIn(page, OWNER);
        const screens = builtScreens();
        assert.ok(screens.some((s) => s.name === 'QuickOrder'));
        const tooTall = [];
        const run = (body, ...args) => page.evaluate(`(function () {${body}}).apply(null, ${JSON.stringify(args)})`);
        for (const screen of screens) {
          await page.goto(service().url + screen.path);
          await until(`${screen.path} shown`, () => run(SHOWN_SCRIPT, screen.name, screen.counter), 20000);
          const m = await steadyMeasure(run, screen.path, until);
          if (m.documentHeight > m.windowHeight) tooTall.push(`${screen.path}: ${m.documentHeight}`);
          if (m.paneOverflow > 0) tooTall.push(`${screen.path}: ${m.paneOverflow} px below the content pane`);
          assert.equal(m.placeholder, false, `${screen.path} shows the placeholder instead of its page`);
          if (screen.counter) {
            assert.ok(m.payBottom !== null && m.payBottom <= m.windowHeight, `${screen.path}: pay button at ${m.payBottom}`);
          }
        }
        assert.deepEqual(tooTall, []);
        await page.context().close();
      });
    }
  });

  describe('a cashier day', () => {
    let page;
    after(async () => page?.context().close());

    test('an edit on the printer tab survives a switch to another tab and back', async () => {
      page = await newPage();
      await signIn(page, OWNER, { from: '/setting?tab=printer' });
      const heading = itemOf(page, '店铺名称').locator('input');
      await heading.waitFor();
      await page.locator('.printer-tab .arco-spin-mask').waitFor({ state: 'detached' });
      await heading.fill('改过未保存的店名');
      await page.locator('.arco-tabs-tab').filter({ hasText: '数据导入导出' }).click();
      await page.locator('.member-import').waitFor();
      await page.locator('.arco-tabs-tab').filter({ hasText: '打印设置' }).click();
      assert.equal(await itemOf(page, '店铺名称').locator('input').inputValue(), '改过未保存的店名');
      await page.context().close();
      page = null;
    });

    test('starting with an expired sign-in leads to the sign-in page without a dialog', async () => {
      page = await newPage();
      await page.goto(service().url + '/login');
      await page.evaluate(() => localStorage.setItem('token', 'expired-token-of-yesterday'));
      await page.goto(service().url + '/member');
      await page.waitForURL((u) => u.pathname === '/login');
      await page.getByPlaceholder('请输入手机号').waitFor();
      await page.waitForLoadState('networkidle');
      assert.equal(await page.locator('.arco-modal').filter({ hasText: '登录状态失效' }).count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
      await page.context().close();
      page = null;
    });

    test('the demo cashier registers a customer from the counter picker and sells to him', async () => {
      const mobile = '13766660877';
      page = await newPage({ width: 1180, height: 720 });
      await signIn(page, CASHIER, { from: '/trade/quick-order' });
      await page.waitForURL((u) => u.pathname === '/trade/quick-order');
      await page.getByRole('button', { name: '选择会员' }).click();
      const picker = dialogOf(page, '选择会员');
      await picker.getByRole('button', { name: '新建' }).click();
      const form = dialogOf(page, '新增会员');
      await itemOf(page, '姓名', form).locator('input').fill('柜台新客');
      await itemOf(page, '手机号', form).locator('input').fill(mobile);
      await form.getByRole('button', { name: '确定' }).click();
      await picker.waitFor({ state: 'hidden' });
      await page.locator('.member-bar-name').filter({ hasText: '柜台新客' }).waitFor();

      await page.locator('.browser-item').first().click();
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.getByRole('button', { name: '确定' }).click();
      await page.locator('.arco-message').filter({ hasText: '订单提交成功' }).waitFor();

      const db = service().db;
      const member = sql(db, `SELECT id FROM members WHERE mobile = '${mobile}'`);
      assert.ok(Number(member) > 0);
      assert.equal(sql(db, 'SELECT member_id FROM orders ORDER BY id DESC LIMIT 1'), member);
    });
  });
}

// End to end for staff: the owner creates a position and an employee with
// rights from the service's tree and a commission rule for a service item;
// the employee signs in with their own mobile and password, sells the item
// crediting themselves, and the order detail shows the commission.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dialogOf, sql, toastOf, until } from './support.mjs';

const EMPLOYEE = { name: '端到端技师', mobile: '13977770001', password: 'staff123' };
const JOB = '端到端岗位';
const SERVICE = '端到端精油护理';

const itemOf = (scope, label) =>
  scope.locator('.arco-form-item').filter({
    has: scope.page().locator('.arco-form-item-label', { hasText: new RegExp(`^\\s*${label}\\s*$`) }),
  });

export function staffTests({ service, newPage, signIn, OWNER }) {
  describe('staff and commissions', () => {
    let page;
    after(async () => page?.context().close());

    test('the owner adds a position and an employee who may sell and see orders', async () => {
      page = await newPage();
      await signIn(page, OWNER, { from: '/staff' });
      await page.locator('.staff-page').waitFor();

      await page.getByRole('button', { name: '管理岗位' }).click();
      const manager = dialogOf(page, '管理岗位');
      await manager.getByRole('button', { name: '创建' }).click();
      const jobForm = dialogOf(page, '添加岗位');
      await jobForm.getByPlaceholder('请输入岗位名称').fill(JOB);
      await jobForm.getByRole('button', { name: '确定' }).click();
      await jobForm.waitFor({ state: 'hidden' });
      await manager.locator('td').filter({ hasText: JOB }).waitFor();
      await manager.locator('.arco-modal-close-btn').click();

      await page.getByRole('button', { name: '添加员工' }).click();
      const form = dialogOf(page, '创建员工');
      await itemOf(form, '姓名').locator('input').fill(EMPLOYEE.name);
      await form.getByPlaceholder('请输入手机号').fill(EMPLOYEE.mobile);
      await itemOf(form, '岗位').locator('.arco-select-view').click();
      await page.locator('.arco-select-option').filter({ hasText: JOB }).click();
      await form.getByPlaceholder('登陆密码').fill(EMPLOYEE.password);
      await itemOf(form, '分配权限').locator('.arco-tree-select-view, .arco-select-view').first().click();
      for (const group of ['收银', '订单'])
        await page.locator('.arco-tree-node').filter({ hasText: new RegExp(`^${group}$`) }).locator('.arco-checkbox').click();
      // Closes the tree's popup, which covers the fields under it.
      await form.locator('.arco-modal-title').click();
      await page.locator('.arco-tree-select-trigger').waitFor({ state: 'hidden' });
      await itemOf(form, '状态').locator('.arco-switch').click();
      await form.getByRole('button', { name: '确定' }).click();
      await form.waitFor({ state: 'hidden' });
      await page.locator('.staff-page td').filter({ hasText: EMPLOYEE.name }).waitFor();

      const id = sql(service().db, `SELECT id FROM users WHERE mobile = '${EMPLOYEE.mobile}'`);
      const keys = sql(service().db, `SELECT permission FROM user_permissions WHERE user_id = ${id} ORDER BY permission`).split('\n');
      const table = JSON.parse(readFileSync(new URL('../../server/permissions/permission_keys.json', import.meta.url), 'utf8'));
      const granted = table.groups.filter((g) => ['trade', 'order'].includes(g.id)).flatMap((g) => g.keys.map((k) => k.key));
      assert.deepEqual(keys, [...granted, 'stats:my-performance'].sort());
    });

    test('the owner sets a 10 % commission for the position on a service item', async () => {
      const db = service().db;
      const now = Date.now();
      sql(db, `INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
        SELECT store_id, 2, '${SERVICE}', '', '[]', 8000, 0, ${now}, ${now} FROM users WHERE mobile = '${EMPLOYEE.mobile}'`);
      await page.goto(service().url + '/setting?tab=commission');
      await page.locator('.commission-rules').waitFor();
      await page.locator('.commission-rules .arco-tabs-tab').filter({ hasText: '服务项目' }).click();
      const row = page.locator('.commission-rules tbody tr').filter({ hasText: SERVICE });
      await row.getByText('未配置').waitFor();
      await row.locator('.commission-configure').click();
      const dialog = dialogOf(page, `配置${SERVICE}岗位提成`);
      const jobRow = dialog.locator('tbody tr').filter({ hasText: JOB });
      await jobRow.locator('.arco-input-number input').fill('10');
      await dialog.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '保存成功').waitFor();
      await dialog.waitFor({ state: 'hidden' });
      await until('the rule stored', () => sql(db, `SELECT rate FROM commission_rules r JOIN jobs j ON j.id = r.job_id WHERE j.name = '${JOB}'`) === '1000');
    });

    test('the employee signs in, sells the item crediting themselves and sees the commission', async () => {
      const db = service().db;
      await page.context().close();
      page = await newPage();
      await signIn(page, EMPLOYEE, { from: '/trade/quick-order' });
      await page.waitForURL((u) => u.pathname === '/trade/quick-order');
      await page.locator('.arco-radio-button').filter({ hasText: '服务' }).click();
      await page.getByPlaceholder('输入产品名称/服务名称/条码').fill(SERVICE);
      // The one hit of the search goes straight into the cart.
      await page.getByRole('button', { name: '搜索' }).click();
      const line = page.locator('.quick-order-table tbody .arco-table-tr').filter({ hasText: SERVICE });
      await line.waitFor();
      await line.locator('.staff-cell-link').click();
      const staff = dialogOf(page, '关联员工');
      await staff.locator('tbody tr').filter({ hasText: EMPLOYEE.name }).click();
      // 10 % of ¥80.00, computed by the service for the ticked employee.
      await until('the commission computed', async () => (await staff.locator('.staff-commission input').first().inputValue()) === '8.00');
      await staff.getByRole('button', { name: '确定' }).click();
      await staff.waitFor({ state: 'hidden' });
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      await confirm.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '订单提交成功').waitFor();
      assert.equal(sql(db, 'SELECT operator_name FROM orders ORDER BY id DESC LIMIT 1'), EMPLOYEE.name);

      await page.goto(service().url + '/order');
      const row = page.locator('.arco-table-tr').filter({ hasText: SERVICE }).first();
      await row.getByRole('button', { name: '详情' }).click();
      const detail = dialogOf(page, '订单详情');
      await detail.locator('.order-staff tbody tr').filter({ hasText: EMPLOYEE.name }).filter({ hasText: '80.00' }).filter({ hasText: '8.00' }).waitFor();
    });

  });
}

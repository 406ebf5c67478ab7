// End to end for the settings page: its tabs by permission and the printer
// tab against the real service the runner started.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './support.mjs';

const itemOf = (page, label) =>
  page.locator('.arco-form-item').filter({
    has: page.locator('.arco-form-item-label', { hasText: new RegExp(`^\\s*${label}\\s*$`) }),
  });
const toast = (page, text) => page.locator('.arco-message').filter({ hasText: text }).last();
const activeTab = (page, title) => page.locator('.arco-tabs-tab-active').filter({ hasText: title });
const switchOn = (page, label) => itemOf(page, label).locator('.arco-switch').evaluate((el) => el.classList.contains('arco-switch-checked'));

// What the service holds, asked with the page's own sign-in.
async function serviceConfig(service, page) {
  const token = await page.evaluate(() => localStorage.getItem('token'));
  const res = await fetch(service.url + '/api/store/setting/printer/config', {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: '{}',
  });
  return (await res.json()).data;
}

export function settingsTests({ service, newPage, signIn, OWNER, CASHIER }) {
  describe('settings page', () => {
    let page;
    after(async () => page?.context().close());

    test('the printer tab keeps a new heading and switch after a reload, and the service holds them', async () => {
      page = await newPage();
      await signIn(page, OWNER, { from: '/setting?tab=printer' });
      await page.waitForURL((u) => u.pathname === '/setting');
      await activeTab(page, '打印设置').waitFor();
      await page.getByText('本地打印：调起浏览器系统打印对话框，使用 Windows 已安装驱动，无需 SN 码').waitFor();

      const heading = itemOf(page, '店铺名称').locator('input');
      await heading.waitFor();
      // Once the form shows, its busy mask stands until the configuration has come.
      await page.locator('.printer-tab .arco-spin-mask').waitFor({ state: 'detached' });
      const barcodeBefore = await switchOn(page, '订单条码');
      await heading.fill('端到端小票店');
      await itemOf(page, '订单条码').locator('.arco-switch').click();
      await page.getByRole('button', { name: '保存设置' }).click();
      await toast(page, '保存成功').waitFor();

      await page.reload();
      await activeTab(page, '打印设置').waitFor();
      await until('the saved heading', async () => (await heading.inputValue()) === '端到端小票店');
      assert.equal(await switchOn(page, '订单条码'), !barcodeBefore);
      const held = await serviceConfig(service(), page);
      assert.equal(held.name, '端到端小票店');
      assert.equal(held.barcode, !barcodeBefore);
      const cached = await page.evaluate(() => JSON.parse(localStorage.getItem('print-config')));
      assert.equal(cached.name, '端到端小票店');
    });

    test('binds a cloud printer through "设置打印机"', async () => {
      await page.getByText('云打印机', { exact: true }).click();
      await itemOf(page, '打印机设置').getByText('未设置打印机').waitFor();
      await page.getByRole('button', { name: '保存设置' }).click();
      await toast(page, '云打印需要先设置打印机，或切换为本地打印机').waitFor();

      await page.getByRole('button', { name: '设置打印机' }).click();
      const dialog = page.locator('.arco-modal').filter({ has: page.locator('.arco-modal-title', { hasText: '设置打印机' }) });
      await dialog.waitFor();
      await dialog.getByPlaceholder('自定义名称').fill('前台云打印');
      await dialog.getByRole('button', { name: '确定' }).click();
      await toast(page, '请填写完整信息').waitFor();
      await dialog.getByPlaceholder('请输入SN码').fill('E2E-SN-0001');
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.waitFor({ state: 'hidden' });
      await itemOf(page, '打印机设置').getByText('已设置打印机').waitFor();
      await itemOf(page, '打印机状态').getByText('离线').waitFor();
      assert.ok((await serviceConfig(service(), page)).printer_id > 0);
    });

    test('a cashier without setting:index cannot open the settings page', async () => {
      const cashier = await newPage();
      await signIn(cashier, CASHIER);
      await cashier.goto(service().url + '/setting?tab=printer');
      await cashier.getByText('页面不存在', { exact: true }).waitFor();
      assert.equal(await cashier.locator('.arco-tabs-tab').count(), 0);
      await cashier.context().close();
    });
  });
}

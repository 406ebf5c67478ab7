// End to end for members, the member import, products and the product
// picker, against the real service the runner started.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createServer as createNetServer } from 'node:net';
import { dialogOf, until } from './support.mjs';
import { xlsxOf } from './xlsx.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const PICTURE = readFileSync(new URL('../public/logo-192.png', import.meta.url));
const IMPORT_HEADER = ['姓名', '手机号', '性别', '会员卡号/车牌号', '等级', '生日', '余额', '次卡项目及次数', '备注'];

const fieldOf = (scope, label) =>
  scope.locator('.arco-form-item').filter({
    has: scope.page().locator('.arco-form-item-label-col', { hasText: new RegExp(`^\\s*${label}\\s*$`) }),
  });
const toast = (page, text) => page.locator('.arco-message').filter({ hasText: text }).last();
const rowOf = (page, text) => page.locator('.arco-table tbody .arco-table-tr').filter({ hasText: text });

async function confirmPopup(page, question) {
  const pop = page.locator('.arco-popconfirm').filter({ hasText: question });
  await pop.waitFor();
  await pop.getByRole('button', { name: '确认' }).click();
  await pop.waitFor({ state: 'hidden' });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createNetServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

export function catalogTests({ service, newPage, signIn, OWNER, CASHIER }) {
  describe('members', () => {
    const name = '端到端会员';
    const renamed = '端到端会员二';
    const mobile = '13700000101';
    let page;

    after(async () => page?.context().close());

    test('creates a member through member-form, with its rules', async () => {
      page = await newPage();
      await signIn(page, OWNER, { from: '/member' });
      await page.waitForURL((u) => u.pathname === '/member');
      await page.locator('.arco-card-header').filter({ hasText: '会员列表' }).waitFor();
      await page.getByRole('button', { name: '新建' }).click();
      const dialog = dialogOf(page, '新增会员');
      await dialog.waitFor();
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.getByText('请输入会员姓名').waitFor();
      await dialog.getByText('请输入会员手机号').waitFor();
      await fieldOf(dialog, '姓名').locator('input').fill(name);
      await fieldOf(dialog, '手机号').locator('input').fill(mobile);
      await dialog.getByPlaceholder('请输入会员卡号').fill('E2E001');
      await dialog.getByText('女', { exact: true }).click();
      await dialog.getByPlaceholder('请输入备注').fill('端到端');
      await dialog.locator('.arco-upload input[type=file]').setInputFiles({ name: 'face.png', mimeType: 'image/png', buffer: PICTURE });
      await toast(page, '上传成功').waitFor();
      await dialog.getByRole('button', { name: '确定' }).click();
      await toast(page, '操作成功').waitFor();
      await dialog.waitFor({ state: 'hidden' });
      const row = rowOf(page, name);
      await row.waitFor();
      await row.getByText(mobile).waitFor();
      await row.locator('.member-gender-female').waitFor();
      assert.match(await row.locator('.arco-avatar img').getAttribute('src'), /\/uploads\//);
    });

    test('searches and edits', async () => {
      await page.getByPlaceholder('会员名、卡号、手机号').fill('E2E001');
      await page.getByRole('button', { name: '查询' }).click();
      // Only the list's own rows: the grade dialog keeps its (empty) table in the page while closed.
      await until('one matching row', async () => (await page.locator('.arco-table tbody .arco-table-tr:visible').count()) === 1);
      const row = rowOf(page, name);
      await row.getByText('编辑').click();
      const dialog = dialogOf(page, '编辑会员');
      await dialog.waitFor();
      const nameInput = fieldOf(dialog, '姓名').locator('input');
      assert.equal(await nameInput.inputValue(), name);
      assert.equal(await dialog.getByPlaceholder('请输入会员卡号').inputValue(), 'E2E001');
      await nameInput.fill(renamed);
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.waitFor({ state: 'hidden' });
      await rowOf(page, renamed).waitFor();
      // The list starts over without the search words after a save.
      assert.equal(await page.getByPlaceholder('会员名、卡号、手机号').inputValue(), '');
    });

    test('deletes into the trash and restores from it', async () => {
      await rowOf(page, renamed).getByText('删除').click();
      await confirmPopup(page, '确认删除?');
      await toast(page, '操作成功').waitFor();
      await rowOf(page, renamed).waitFor({ state: 'detached' });

      await page.getByRole('button', { name: '回收站' }).click();
      await page.locator('.arco-card-header').filter({ hasText: '回收站 · 已删除会员' }).waitFor();
      await page.getByText('以下为已删除的会员。可查看详情或恢复；恢复时若手机号已被其他会员占用，将无法恢复。').waitFor();
      const trashed = rowOf(page, renamed);
      await trashed.waitFor();
      assert.equal(await trashed.getByText('编辑').count(), 0);
      await trashed.getByText('恢复').click();
      await confirmPopup(page, '确认恢复该会员?');
      await toast(page, '会员已恢复').waitFor();
      await trashed.waitFor({ state: 'detached' });

      await page.getByRole('button', { name: '返回列表' }).click();
      await page.locator('.arco-card-header').filter({ hasText: '会员列表' }).waitFor();
      await rowOf(page, renamed).waitFor();
    });

    test('a user without member:phone sees "****" and only "详情"', async () => {
      const cashier = await newPage();
      await signIn(cashier, CASHIER, { from: '/member' });
      await cashier.waitForURL((u) => u.pathname === '/member');
      const row = rowOf(cashier, renamed);
      await row.waitFor();
      await row.getByText('****', { exact: true }).waitFor();
      assert.equal(await row.getByText(mobile).count(), 0);
      assert.equal(await row.getByText('编辑').isVisible(), false);
      assert.equal(await row.getByText('删除').isVisible(), false);
      assert.ok(await row.getByText('详情').isVisible());
      await cashier.context().close();
    });
  });

  describe('member import', () => {
    test('downloads the template, refuses .xls, imports and shows the result bar', async () => {
      const page = await newPage();
      await signIn(page, OWNER, { from: '/setting?tab=data' });
      await page.waitForURL((u) => u.pathname === '/setting');
      await page.locator('.arco-tabs-tab-active').filter({ hasText: '数据导入导出' }).waitFor();
      await page.locator('.arco-tabs-tab-active').filter({ hasText: '会员导入' }).waitFor();
      const panel = page.locator('.member-import');
      await panel.getByText('仅支持 .xlsx，单次最多 5000 行，请勿修改表头。').waitFor();

      const download = page.waitForEvent('download');
      await panel.getByRole('button', { name: '下载固定模板' }).click();
      const file = await download;
      assert.equal(file.suggestedFilename(), '会员导入模板.xlsx');
      await toast(page, '模板已下载').waitFor();

      const input = panel.locator('input[type=file]');
      await input.setInputFiles({ name: 'members.xls', mimeType: 'application/vnd.ms-excel', buffer: Buffer.from('x') });
      await toast(page, '仅支持 .xlsx 文件，请下载固定模板填写').waitFor();
      assert.ok(await panel.getByRole('button', { name: '开始导入' }).isDisabled());

      const sheet = xlsxOf([
        IMPORT_HEADER,
        ['导入会员甲', '13700000201', '男', 'IMP001', '', '1991-02-03', '20', '', '导入'],
        ['导入会员乙', '13700000201', '女', '', '', '', '', '', ''],
        ['导入会员丙', '12345', '', '', '', '', '', '', ''],
      ]);
      await input.setInputFiles({ name: 'MEMBERS.XLSX', mimeType: 'application/octet-stream', buffer: sheet });
      await panel.getByText('MEMBERS.XLSX').waitFor();
      await panel.getByRole('button', { name: '开始导入' }).click();
      await toast(page, '导入完成，成功 1 行').waitFor();
      const bar = panel.locator('.member-import-result');
      await bar.getByText('共 3 行，成功 1 行，跳过 1 行，失败 1 行。').waitFor();
      assert.ok(await bar.evaluate((el) => el.classList.contains('arco-alert-warning')));
      const lines = await bar.locator('.member-import-failure').allTextContents();
      assert.equal(lines.length, 2);
      assert.ok(lines.some((l) => l.startsWith('第 3 行：')), lines.join('|'));
      assert.ok(lines.some((l) => l.startsWith('第 4 行：')), lines.join('|'));

      await page.goto(service().url + '/member');
      const row = rowOf(page, '导入会员甲');
      await row.waitFor();
      await row.getByText('余额：¥20.00').waitFor();
      await page.context().close();
    });
  });

  describe('products', () => {
    test('creates a product with a picture, and a service that the next new form remembers', async () => {
      const page = await newPage();
      await signIn(page, OWNER, { from: '/product' });
      await page.waitForURL((u) => u.pathname === '/product');
      await page.locator('.arco-card-header').filter({ hasText: '项目商品' }).waitFor();

      await page.getByRole('button', { name: '新建' }).click();
      const dialog = dialogOf(page, '创建产品');
      await dialog.waitFor();
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.getByText('请输入产品名称').waitFor();
      await dialog.getByText('请输入产品价格').waitFor();
      await fieldOf(dialog, '产品名称').locator('input').fill('端到端洗发水');
      await dialog.getByPlaceholder('请出入产品条码').fill('E2E-BAR-1');
      await fieldOf(dialog, '产品图片').locator('input[type=file]').setInputFiles({ name: 'bottle.png', mimeType: 'image/png', buffer: PICTURE });
      const thumb = fieldOf(dialog, '产品图片').locator('img');
      await thumb.waitFor();
      await until('the picture loads from the file host', () => thumb.evaluate((img) => img.complete && img.naturalWidth > 0));
      await fieldOf(dialog, '产品价格').locator('input').fill('25.5');
      await dialog.getByPlaceholder('初始化库存数量').fill('8');
      await dialog.getByRole('button', { name: '确定' }).click();
      await toast(page, '操作成功').waitFor();
      await dialog.waitFor({ state: 'hidden' });
      const row = rowOf(page, '端到端洗发水');
      await row.waitFor();
      await row.getByText('¥25.50').waitFor();
      await row.getByText('产品', { exact: true }).waitFor();
      await until('the thumbnail', () => row.locator('img').evaluate((img) => img.complete && img.naturalWidth > 0));

      await page.getByRole('button', { name: '新建' }).click();
      await dialog.waitFor();
      await dialog.getByText('服务', { exact: true }).click();
      await fieldOf(dialog, '产品名称').locator('input').fill('端到端洗车');
      await fieldOf(dialog, '产品价格').locator('input').fill('30');
      assert.equal(await dialog.getByPlaceholder('初始化库存数量').count(), 0);
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.waitFor({ state: 'hidden' });
      await rowOf(page, '端到端洗车').getByText('服务', { exact: true }).waitFor();

      await page.getByRole('button', { name: '新建' }).click();
      await dialog.waitFor();
      assert.ok(await dialog.locator('.arco-radio-checked').filter({ hasText: '服务' }).isVisible());
      await dialog.getByRole('button', { name: '取消' }).click();
      await dialog.waitFor({ state: 'hidden' });

      await page.getByPlaceholder('输入商品名称/条码').fill('E2E-BAR');
      await page.getByRole('button', { name: '查询' }).click();
      await rowOf(page, '端到端洗车').waitFor({ state: 'detached' });
      await rowOf(page, '端到端洗发水').waitFor();
      await page.context().close();
    });
  });

  describe('product picker', () => {
    let vite;
    after(async () => vite?.close());

    // No screen hosts the picker yet; a small page served by the UI's dev
    // server does, forwarding the store-service calls to the real service.
    async function harness(query) {
      if (!vite) {
        const { createServer } = await import('vite');
        const port = await freePort();
        vite = await createServer({
          root: uiDir,
          configFile: `${uiDir}/vite.config.ts`,
          logLevel: 'error',
          server: {
            port,
            strictPort: true,
            host: '127.0.0.1',
            proxy: { '/api': service().url, '/uploads': service().url },
          },
        });
        await vite.listen();
      }
      const login = await fetch(service().url + '/api/store/auth/login', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(OWNER),
      }).then((r) => r.json());
      const page = await newPage();
      await page.addInitScript((token) => localStorage.setItem('token', token), login.data.token);
      const base = vite.resolvedUrls.local[0];
      await page.goto(`${base}e2e/harness/picker.html?${new URLSearchParams(query)}`, { timeout: 60000 });
      await page.locator('#open-multiple').waitFor({ timeout: 60000 });
      return page;
    }

    const picked = async (page) => JSON.parse((await page.locator('#picks').textContent()) || 'null');

    test('multiple choice keeps picks, single choice replaces the preset', async () => {
      const page = await harness({ kind: '1' });
      await page.locator('#open-multiple').click();
      const dialog = dialogOf(page, '选择商品');
      await dialog.waitFor({ timeout: 30000 });
      await rowOf(page, '端到端洗发水').waitFor();
      assert.equal(await rowOf(page, '端到端洗车').count(), 0, 'kind 1 lists goods only');
      await rowOf(page, '端到端洗发水').click();
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.waitFor({ state: 'hidden' });
      const first = await picked(page);
      assert.equal(first.length, 1);
      assert.deepEqual({ ...first[0], product_id: 0 }, { product_id: 0, name: '端到端洗发水', number: 1 });

      // Opening again shows the confirmed pick selected.
      await page.locator('#open-single').click();
      await dialog.waitFor();
      await rowOf(page, '端到端洗发水').locator('.arco-radio-checked').waitFor();
      await page.close();
    });

    test('without a fixed kind it lists both kinds and is titled for services', async () => {
      const page = await harness({ preset: JSON.stringify([{ product_id: 999999, name: '旧选择' }]) });
      await page.locator('#open-single').click();
      const dialog = dialogOf(page, '选择服务项目');
      await dialog.waitFor({ timeout: 30000 });
      await rowOf(page, '端到端洗车').waitFor();
      await rowOf(page, '端到端洗发水').waitFor();
      await dialog.getByPlaceholder('输入商品名称/条码').fill('端到端洗车');
      await dialog.getByRole('button', { name: '搜索' }).click();
      await until('the search', async () => (await dialog.locator('.arco-table tbody .arco-table-tr').count()) === 1);
      await rowOf(page, '端到端洗车').click();
      await dialog.getByRole('button', { name: '确定' }).click();
      await dialog.waitFor({ state: 'hidden' });
      const picks = await picked(page);
      assert.deepEqual(picks.map((p) => p.name), ['端到端洗车']);
      await page.close();
    });
  });
}

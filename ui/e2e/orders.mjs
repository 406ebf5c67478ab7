// End to end for the order page: sales booked on the real service show in
// the list, open in the detail, are refunded (balance and stock back on the
// service), deleted, and printed again through the browser's receipt frame.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sql, until } from './support.mjs';

const MEMBER = { name: '订单端到端顾客', mobile: '13766660801' };
const GOODS = '订单测试机油';
const BALANCE = 50000;
const STOCK = 10;

const toast = (page, text) => page.locator('.arco-message').filter({ hasText: text }).last();
const detailDialog = (page) =>
  page.locator('.arco-modal').filter({ has: page.locator('.arco-modal-title', { hasText: '订单详情' }) });
const rows = (page) => page.locator('.order-page tbody .arco-table-tr').filter({ hasNot: page.locator('.arco-table-empty') });
const rowOf = (page, text) => rows(page).filter({ hasText: text });

function seed(db) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 1, '${GOODS}', '', '[]', 2000, ${STOCK}, ${now}, ${now} FROM stores;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, balance, created_at, updated_at)
      SELECT brand_id, id, '${MEMBER.name}', '${MEMBER.mobile}', '${[...MEMBER.mobile].reverse().join('')}', ${BALANCE}, ${now}, ${now}
      FROM stores WHERE is_main = 1 LIMIT 1;
    `,
  );
}

// Books a sale of `number` pieces for the member, paid from his balance, in
// the store of the page's session, as the counter would send it.
async function bookSale(page, db, number) {
  const memberId = Number(sql(db, `SELECT id FROM members WHERE mobile = '${MEMBER.mobile}'`));
  const answer = await page.evaluate(
    async ({ memberId, number, goods }) => {
      const headers = { 'Content-Type': 'application/json', Authorization: `Bearer ${localStorage.getItem('token')}` };
      const call = async (path, body) => (await fetch(path, { method: 'POST', headers, body: JSON.stringify(body) })).json();
      const list = await call('/api/store/product/list', { page: 1, pageSize: 10, words: goods });
      const product = (list.data?.list ?? []).find((p) => p.name === goods);
      const deal = await call('/api/store/deal/normal', {
        member: { id: memberId },
        products: [{ id: product.id, number }],
        payment: { id: 3, name: '余额支付' },
        submit: true,
        images: [],
        remark: '',
      });
      return { product: product.id, deal };
    },
    { memberId, number, goods: GOODS },
  );
  assert.equal(answer.deal.code, 0, JSON.stringify(answer.deal));
  const id = answer.deal.data.order_id;
  return { id, productId: answer.product, number: sql(db, `SELECT order_number FROM orders WHERE id = ${id}`) };
}

const memberBalance = (db) => Number(sql(db, `SELECT balance FROM members WHERE mobile = '${MEMBER.mobile}'`));
const stockOf = (db, productId) => Number(sql(db, `SELECT stock FROM products WHERE id = ${productId}`));

export function orderTests({ service, newPage, signIn, OWNER }) {
  describe('orders', () => {
    let page;
    let first;
    let second;
    const listed = [];

    before(async () => {
      const db = service().db;
      seed(db);
      page = await newPage();
      page.on('request', (r) => {
        if (r.url().endsWith('/api/store/order/list')) listed.push(JSON.parse(r.postData() || '{}'));
      });
      // The browser receipt's frame prints through its own window: record
      // what it would have printed instead of opening a dialog.
      await page.addInitScript(() => {
        if (window === window.top) return;
        window.print = () => {
          const frame = window.frameElement;
          window.top.__receipts = window.top.__receipts ?? [];
          window.top.__receipts.push({ html: document.documentElement.outerHTML, left: frame?.style.left ?? '' });
        };
      });
      await signIn(page, OWNER, { from: '/order' });
      await page.waitForURL((u) => u.pathname === '/order');
      first = await bookSale(page, db, 2);
      second = await bookSale(page, db, 1);
      await page.reload();
      await page.locator('.arco-card-header').filter({ hasText: '订单管理' }).waitFor();
    });
    after(async () => page?.context().close());

    async function searchBy(type, words) {
      if (type) {
        await page.locator('.order-search-type').click();
        await page.locator('.arco-select-option').filter({ hasText: type }).click();
      }
      await page.locator('.order-toolbar input.arco-input').fill(words);
      await page.getByRole('button', { name: '查询' }).click();
    }

    test('lists the sold orders and finds them by number, mobile and booking days', async () => {
      const sold = rowOf(page, `${GOODS} x 2`);
      await sold.waitFor();
      assert.match(await sold.textContent(), new RegExp(MEMBER.mobile));
      assert.match(await sold.textContent(), /已完成/);
      assert.equal(await page.locator('.order-toolbar input.arco-input').getAttribute('placeholder'), '请输入订单编号');

      await searchBy(null, first.number);
      await until('only the first order', async () => (await rows(page).count()) === 1 && (await rowOf(page, `${GOODS} x 2`).count()) === 1);

      await searchBy('顾客手机号', MEMBER.mobile);
      assert.equal(await page.locator('.order-toolbar input.arco-input').getAttribute('placeholder'), '请输入顾客手机号');
      await until('both of the member’s orders', async () => (await rows(page).count()) === 2);

      const range = page.locator('.order-date-range');
      const pick = async (from, to) => {
        await range.locator('input').nth(0).click();
        await range.locator('input').nth(0).fill(from);
        await range.locator('input').nth(0).press('Enter');
        await range.locator('input').nth(1).fill(to);
        await range.locator('input').nth(1).press('Enter');
        await page.getByRole('button', { name: '查询' }).click();
      };
      // Days around today, so that the service's and the browser's time zones need not agree.
      const day = (offset) => new Date(Date.now() + offset * 86400000).toISOString().slice(0, 10);
      await pick(day(-1), day(1));
      await until('the booking days sent', () => listed.at(-1)?.created_at?.[1] === day(1));
      await until('both orders in the booking days', async () => (await rows(page).count()) === 2);
      // Typed days that cross the ones shown are swapped by the picker; start from an empty range.
      await page.getByRole('button', { name: '重置' }).click();
      await until('the days emptied', async () => (await range.locator('input').nth(0).inputValue()) === '');
      await pick('2020-01-01', '2020-01-02');
      await until('the past days sent', () => listed.at(-1)?.created_at?.join() === '2020-01-01,2020-01-02');
      await page.locator('.order-page .arco-table-empty').waitFor();

      // "重置" empties the words and the days but keeps the search type.
      await page.getByRole('button', { name: '重置' }).click();
      await until('the words emptied', async () => (await page.locator('.order-toolbar input.arco-input').inputValue()) === '');
      assert.equal(await range.locator('input').nth(0).inputValue(), '');
      await page.locator('.order-search-type').filter({ hasText: '顾客手机号' }).waitFor();
    });

    test('the detail shows the lines and totals, and a refund gives balance and stock back', async () => {
      const db = service().db;
      const balanceBefore = memberBalance(db);
      const stockBefore = stockOf(db, first.productId);
      const row = rowOf(page, `${GOODS} x 2`);
      await row.getByRole('button', { name: '详情' }).click();
      const dialog = detailDialog(page);
      await dialog.getByText(`订单编号：${first.number}`).waitFor();
      await dialog.getByText('顾客信息').waitFor();
      await dialog.locator('.order-lines tbody').filter({ hasText: GOODS }).filter({ hasText: '40.00' }).waitFor();
      await dialog.locator('.order-total-row').filter({ hasText: '总金额：¥40.00' }).waitFor();
      await dialog.locator('.order-total-row').filter({ hasText: '余额抵扣：' }).waitFor();
      assert.equal(await row.getByRole('button', { name: '删除' }).count(), 0, 'an open order cannot be deleted');

      await dialog.getByRole('button', { name: '退单' }).click();
      await toast(page, '操作成功').waitFor();
      await dialog.waitFor({ state: 'hidden' });
      await row.filter({ hasText: '已退单' }).waitFor();
      assert.equal(memberBalance(db), balanceBefore + 4000, 'the balance paid is back');
      assert.equal(stockOf(db, first.productId), stockBefore + 2, 'the goods are back in stock');

      await row.getByRole('button', { name: '详情' }).click();
      await dialog.getByText('订单状态：已退单').waitFor();
      assert.equal(await dialog.getByRole('button', { name: '退单' }).count(), 0, 'a refunded order cannot be refunded again');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
    });

    test('reprinting in the browser puts the receipt into an invisible frame', async () => {
      await page.evaluate(() => localStorage.setItem('print-config', JSON.stringify({ print_mode: 'local', name: '端到端门店' })));
      const row = rowOf(page, `${GOODS} x 1`);
      await row.getByRole('button', { name: '详情' }).click();
      const dialog = detailDialog(page);
      await dialog.getByText(`订单编号：${second.number}`).waitFor();
      const printButton = dialog.getByRole('button', { name: '打印小票' });
      await printButton.hover();
      await page.locator('.arco-tooltip-content').filter({ hasText: '本地打印：调用系统打印' }).waitFor();
      await printButton.click();
      await toast(page, '已调起打印，请在弹窗中选择打印机').waitFor();
      const receipts = await until('the receipt printed', () => page.evaluate(() => window.__receipts));
      assert.equal(receipts.length, 1);
      assert.ok(receipts[0].html.includes(second.number), 'the frame holds the order number');
      assert.ok(receipts[0].html.includes('端到端门店'));
      assert.equal(receipts[0].left, '-9999px');
      await until('the frame removed', async () => (await page.locator('iframe').count()) === 0);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
    });

    test('a refunded order is deleted after the question', async () => {
      const db = service().db;
      const row = rowOf(page, `${GOODS} x 2`);
      await row.getByRole('button', { name: '删除' }).click();
      const pop = page.locator('.arco-popconfirm').filter({ hasText: '确认删除?' });
      await pop.getByRole('button', { name: '确认' }).click();
      await toast(page, '操作成功').last().waitFor();
      await row.waitFor({ state: 'detached' });
      await rowOf(page, `${GOODS} x 1`).waitFor();
      assert.notEqual(sql(db, `SELECT deleted_at FROM orders WHERE id = ${first.id}`), '');
    });
  });
}

// End to end for stock and quick amount: a member with a grade discount
// pays by amount, and an inbound voucher, a sale and the change records that
// show both, against the real service.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, pickCounterMember, sql, toastOf, until } from './support.mjs';

const MEMBER = { name: '快捷收款顾客', mobile: '13766660571' };
const GRADE = '端到端九折';
const GOODS = '库存测试洗衣液';

function seed(db) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO member_grade (brand_id, name, has_discount, discount, fast_consume_discount, created_at)
      SELECT id, '${GRADE}', 1, 90, 1, ${now} FROM brands;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, grade_id, created_at, updated_at)
      SELECT s.brand_id, s.id, '${MEMBER.name}', '${MEMBER.mobile}', '${[...MEMBER.mobile].reverse().join('')}', g.id,
             ${now}, ${now}
      FROM stores s JOIN member_grade g ON g.brand_id = s.brand_id AND g.name = '${GRADE}' WHERE s.is_main = 1 LIMIT 1;
    INSERT INTO products (store_id, type, name, bar_code, images, price, cost_price, stock, stock_warn, created_at, updated_at)
      SELECT id, 1, '${GOODS}', 'E2E-STOCK-1', '[]', 3000, 1200, 2, 3, ${now}, ${now} FROM stores;
    `,
  );
}

const lastOrder = (db) =>
  JSON.parse(
    sql(
      db,
      `SELECT json_object('type', type, 'member_name', member_name, 'total_original_price', total_original_price,
         'grade_discount_price', grade_discount_price, 'pay_amount', pay_amount) FROM orders ORDER BY id DESC LIMIT 1`,
    ) || 'null',
  );

export function stockTests({ service, newPage, signIn, OWNER }) {
  describe('quick amount and stock', () => {
    let page;
    before(async () => {
      seed(service().db);
      page = await newPage();
      await signIn(page, OWNER, { from: '/trade/quick-amount' });
      await page.waitForURL((u) => u.pathname === '/trade/quick-amount');
    });
    after(async () => page?.context().close());

    test('a member whose grade gives 10% off quick amounts pays 90 of 100', async () => {
      await pickCounterMember(page, MEMBER);
      const field = page.getByPlaceholder('请输入收款金额');
      await field.fill('100');
      await page.locator('.trade-due-amount').filter({ hasText: '90.00' }).waitFor();
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.locator('.confirm-row').filter({ hasText: '等级折扣：' }).filter({ hasText: '¥ 10.00' }).waitFor();
      await confirm.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '操作成功').waitFor();
      const order = lastOrder(service().db);
      assert.deepEqual(
        [order.member_name, order.total_original_price, order.grade_discount_price, order.pay_amount],
        [MEMBER.name, 10000, 1000, 9000],
      );
      assert.equal(await field.inputValue(), '');
    });

    test('an inbound voucher raises the stock, a sale lowers it, and the records show both', async () => {
      await page.goto(service().url + '/stock/inbound');
      await page.getByRole('button', { name: '新增入库' }).click();
      const form = dialogOf(page, '新建入库');
      await form.getByRole('button', { name: '添加产品' }).click();
      const picker = dialogOf(page, '选择商品');
      await picker.getByPlaceholder('输入商品名称/条码').fill(GOODS);
      await picker.getByRole('button', { name: '搜索' }).click();
      await picker.locator('.arco-table-tr').filter({ hasText: GOODS }).click();
      await picker.getByRole('button', { name: '确定' }).click();
      await picker.waitFor({ state: 'hidden' });
      const row = form.locator('.arco-table-tr').filter({ hasText: GOODS });
      await row.locator('input').first().fill('5');
      await row.locator('input').nth(1).fill('12.5');
      await form.getByRole('button', { name: '确认入库' }).click();
      await toastOf(page, '入库成功').waitFor();
      await page.locator('.stock-in-page .arco-table-tr').filter({ hasText: '采购入库' }).first().waitFor();
      const db = service().db;
      const id = Number(sql(db, `SELECT id FROM products WHERE name = '${GOODS}' AND store_id = (SELECT store_id FROM stock_vouchers ORDER BY id DESC LIMIT 1)`));
      assert.equal(Number(sql(db, `SELECT stock FROM products WHERE id = ${id}`)), 7);

      // A walk-in buys one at the counter, found by its barcode.
      await page.goto(service().url + '/trade/quick-order');
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      await page.locator('.arco-radio-button').filter({ hasText: '产品' }).click();
      await page.getByPlaceholder('输入产品名称/服务名称/条码').fill('E2E-STOCK-1');
      await page.getByRole('button', { name: '搜索' }).click();
      await until('the line in the cart', async () => (await page.locator('.quick-order-table tbody .arco-table-tr').filter({ hasText: GOODS }).count()) === 1);
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '订单提交成功').waitFor();
      assert.equal(Number(sql(db, `SELECT stock FROM products WHERE id = ${id}`)), 6);

      await page.goto(service().url + '/stock/detail');
      await page.getByPlaceholder('输入商品名称/条码').fill(GOODS);
      await page.getByRole('button', { name: '搜索' }).click();
      const records = page.locator('.stock-detail-page tbody .arco-table-tr');
      await until('both records', async () => (await records.count()) >= 2);
      const texts = await records.allTextContents();
      assert.match(texts[0], /销售出库-门店.*-1.*6/);
      assert.match(texts[1], /采购入库.*\+5.*12\.50.*62\.50.*7/);
      await page.locator('.arco-tabs-tab').filter({ hasText: '出库记录' }).click();
      await until('only the sale', async () => (await records.count()) === 1 && /销售出库/.test(await records.first().textContent()));
    });
  });
}

// End to end for coupons and points rules: a coupon made on the coupon
// screen is handed to a member, used at Quick order, given back by the
// refund and usable again; a changed points rate earns on the next sale.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, pickCounterMember, sql, toastOf, until } from './support.mjs';

const MEMBER = { name: '领券端到端会员', mobile: '13766661616' };
const CARE = '领券测试护理';
const COUPON = '端到端立减20';

function seed(db) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 2, '${CARE}', '', '[]', 8000, 0, ${now}, ${now} FROM stores;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, integral, created_at, updated_at)
      SELECT brand_id, id, '${MEMBER.name}', '${MEMBER.mobile}', '${[...MEMBER.mobile].reverse().join('')}', 0, ${now}, ${now}
      FROM stores WHERE is_main = 1 LIMIT 1;
    `,
  );
}

const memberId = (db) => Number(sql(db, `SELECT id FROM members WHERE mobile = '${MEMBER.mobile}'`));
const copyStatus = (db) =>
  sql(db, `SELECT mc.status FROM member_coupons mc JOIN coupon_templates t ON t.id = mc.coupon_id
           WHERE t.name = '${COUPON}' AND mc.member_id = ${memberId(db)}`);
const lastOrder = (db) => JSON.parse(sql(db, `SELECT json_object('id', id, 'pay_amount', pay_amount,
  'coupon_discount', coupon_discount) FROM orders ORDER BY id DESC LIMIT 1`));
const points = (db) => Number(sql(db, `SELECT integral FROM members WHERE id = ${memberId(db)}`));

export function marketingTests({ service, newPage, signIn, OWNER }) {
  describe('coupons and points rules', () => {
    let page;

    before(async () => {
      seed(service().db);
      page = await newPage({ width: 1440, height: 900 });
      await signIn(page, OWNER, { from: '/marketing/coupon' });
      await page.waitForURL((u) => u.pathname === '/marketing/coupon');
    });
    after(async () => page?.context().close());

    async function sellCare({ withCoupon }) {
      await page.goto(service().url + '/trade/quick-order');
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      await pickCounterMember(page, MEMBER);
      await page.locator('.arco-radio-button').filter({ hasText: '服务' }).click();
      await page.getByPlaceholder('输入产品名称/服务名称/条码').fill(CARE);
      await page.getByRole('button', { name: '搜索' }).click();
      await until('the line in the cart', async () => (await page.locator('.quick-order-table tbody .arco-table-tr').filter({ hasText: CARE }).count()) === 1);
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      const bar = page.locator('.coupon-bar');
      await bar.filter({ hasText: '有 1 张优惠券可用' }).waitFor();
      if (withCoupon) {
        await bar.click();
        const coupons = dialogOf(page, '选择优惠券');
        await coupons.locator('.coupon-card').filter({ hasText: COUPON }).click();
        await coupons.waitFor({ state: 'hidden' });
        await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
      }
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.waitFor();
      await confirm.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '订单提交成功').waitFor();
      await confirm.waitFor({ state: 'hidden' });
    }

    test('a coupon is made, handed to a member, used at the counter and usable again after the refund', async () => {
      const db = service().db;
      await page.getByRole('button', { name: '新增优惠券' }).click();
      const form = dialogOf(page, '新增优惠券');
      await form.getByPlaceholder('如：新客立减 20 元 / 全场 7.8 折').fill(COUPON);
      await form.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '优惠券已创建').waitFor();
      const row = page.locator('.coupon-page tbody .arco-table-tr').filter({ hasText: COUPON });
      await row.filter({ hasText: '20元' }).waitFor();

      await row.locator('.row-menu').click();
      await page.locator('.arco-dropdown-option:visible').filter({ hasText: '派券' }).click();
      const send = dialogOf(page, '派发优惠券');
      await send.waitFor();
      await send.locator('.send-members input').fill(MEMBER.mobile);
      await page.locator('.arco-select-option:visible').filter({ hasText: MEMBER.name }).click();
      await send.getByRole('button', { name: '确认派发' }).click();
      await toastOf(page, '已向 1 位会员发放 1 张').waitFor();
      await send.waitFor({ state: 'hidden' });
      assert.equal(copyStatus(db), '0');
      await row.filter({ hasText: '已用 0' }).waitFor();

      await sellCare({ withCoupon: true });
      assert.equal(lastOrder(db).coupon_discount, 2000);
      assert.equal(lastOrder(db).pay_amount, 6000);
      assert.equal(copyStatus(db), '1');

      await page.goto(service().url + '/order');
      const newest = page.locator('.order-page tbody .arco-table-tr').first();
      await newest.getByRole('button', { name: '详情' }).click();
      const detail = page.locator('.arco-modal').filter({ has: page.locator('.arco-modal-title', { hasText: '订单详情' }) });
      await detail.getByRole('button', { name: '退单' }).click();
      await toastOf(page, '操作成功').waitFor();
      assert.equal(copyStatus(db), '0', 'the refund gives the coupon back');

      // The counter offers it again; this sale goes without it.
      await sellCare({ withCoupon: false });
      assert.equal(lastOrder(db).coupon_discount, 0);

      await page.goto(service().url + '/marketing/coupon');
      await row.locator('.row-menu').click();
      await page.locator('.arco-dropdown-option:visible').filter({ hasText: '查看明细' }).click();
      const records = page.locator('.coupon-records');
      await records.getByText('共 1 条领取记录').waitFor();
      await records.locator('tbody').filter({ hasText: '未使用' }).filter({ hasText: MEMBER.name }).waitFor();
    });

    test('a changed points rate earns on the next sale only', async () => {
      const db = service().db;
      await page.goto(service().url + '/marketing/integral');
      const enable = page.locator('.enable-switch');
      await enable.waitFor();
      if (!(await enable.evaluate((el) => el.classList.contains('arco-switch-checked')))) await enable.click();
      await page.locator('.rate-consume input').fill('10');
      await page.getByRole('button', { name: '保存设置' }).click();
      await toastOf(page, '保存成功').waitFor();
      assert.equal(sql(db, `SELECT consume FROM points_settings WHERE store_id = (SELECT store_id FROM orders ORDER BY id DESC LIMIT 1)`), '10');

      const before = points(db);
      await sellCare({ withCoupon: false });
      assert.equal(lastOrder(db).pay_amount, 8000);
      assert.equal(points(db), before + 8, '80.00 at ten yuan a point');
    });
  });
}

// End to end for coupons and points rules: a coupon made on the coupon
// screen is handed to a member, used at Quick order, given back by the
// refund and usable again, and the figures count it; a changed points rate
// earns on the next sale; points buy a gift in the member profile.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, pickCounterMember, sql, toastOf, until } from './support.mjs';

const MEMBER = { name: '领券端到端会员', mobile: '13766661616' };
const CARE = '领券测试护理';
const COUPON = '端到端立减20';
const GIFT = '积分兑换水杯';

function seed(db) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 2, '${CARE}', '', '[]', 8000, 0, ${now}, ${now} FROM stores;
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, integral_switch, integral, created_at, updated_at)
      SELECT id, 1, '${GIFT}', '', '[]', 3000, 4, 1, 100, ${now}, ${now} FROM stores;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, integral, created_at, updated_at)
      SELECT brand_id, id, '${MEMBER.name}', '${MEMBER.mobile}', '${[...MEMBER.mobile].reverse().join('')}', 300, ${now}, ${now}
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
const giftStock = (db) =>
  Number(sql(db, `SELECT stock FROM products WHERE name = '${GIFT}' AND store_id = (SELECT store_id FROM members WHERE id = ${memberId(db)})`));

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
      await page.keyboard.press('Escape');
      await records.waitFor({ state: 'hidden' });

      // The copy's life is in the coupon ledger, and the store's figures are
      // what its movements add up to: uses less the refunds' give-backs.
      const kinds = sql(db, `SELECT group_concat(kind, ',') FROM (SELECT m.kind FROM coupon_movements m
                             JOIN coupon_templates t ON t.id = m.coupon_id WHERE t.name = '${COUPON}' ORDER BY m.id)`);
      assert.equal(kinds, 'issue,use,refund');
      const store = `(SELECT store_id FROM coupon_templates WHERE name = '${COUPON}')`;
      const used = sql(db, `SELECT sum(CASE kind WHEN 'use' THEN 1 WHEN 'refund' THEN -1 ELSE 0 END)
                            FROM coupon_movements WHERE store_id = ${store}`);
      const issued = sql(db, `SELECT count(*) FROM coupon_movements WHERE store_id = ${store} AND kind IN ('issue', 'opening')`);
      await page.getByRole('button', { name: '数据概览' }).click();
      const overview = dialogOf(page, '数据概览');
      const figure = (label) => overview.locator('.figure').filter({ hasText: label }).locator('.figure-value');
      await figure('累计发放').filter({ hasText: new RegExp(`^${issued}$`) }).waitFor();
      await figure('已核销').filter({ hasText: new RegExp(`^${used}$`) }).waitFor();
      await page.keyboard.press('Escape');
      await overview.waitFor({ state: 'hidden' });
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

    test('points buy a gift in the member profile, taking its stock', async () => {
      const db = service().db;
      const before = points(db);
      await page.goto(service().url + '/member');
      await page.getByPlaceholder('会员名、卡号、手机号').fill(MEMBER.mobile);
      await page.getByRole('button', { name: '查询' }).click();
      await page.locator('tbody .arco-table-tr').filter({ hasText: MEMBER.name }).getByText('详情').click();
      await page.locator('.member-profile').getByRole('button', { name: '积分兑换' }).click();
      const exchange = dialogOf(page, '积分兑换');
      await exchange.locator('.exchange-item').filter({ hasText: GIFT }).getByRole('button', { name: '兑换' }).click();
      const confirm = dialogOf(page, '确认兑换');
      await confirm.locator('.arco-input-number input').fill('2');
      await confirm.locator('.arco-input-number input').press('Tab');
      await confirm.getByText('200', { exact: true }).waitFor();
      await confirm.getByRole('button', { name: '确认兑换' }).click();
      await toastOf(page, '兑换成功').waitFor();
      await confirm.waitFor({ state: 'hidden' });
      assert.equal(points(db), before - 200);
      assert.equal(giftStock(db), 2);
      assert.equal(sql(db, `SELECT amount FROM member_integral_logs WHERE member_id = ${memberId(db)} AND kind = 'exchange'`), '-200');
      assert.equal(sql(db, `SELECT count(*) FROM orders WHERE type = 7 AND member_id = ${memberId(db)}`), '1');
    });
  });
}

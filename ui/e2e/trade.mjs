// End to end for the counter: Quick order against the real service, from
// picking a member to the booked order in the database.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dialogOf, pickCounterMember, sql, toastOf, until } from './support.mjs';

const PICTURE = readFileSync(new URL('../public/logo-192.png', import.meta.url));

const MEMBER = { name: '端到端顾客', mobile: '13766660301' };
const WASH = '柜台测试洗车';
const WAX = '柜台测试打蜡';
const OIL = '柜台测试机油';
const COUPON = '端到端满50减10';

const toast = toastOf;
const cartRows = (page) => page.locator('.quick-order-table tbody .arco-table-tr').filter({ hasNot: page.locator('.quick-order-empty') });
const dueOnFooter = async (page) => (await page.locator('.trade-due-amount').textContent()).trim();

// The counter fixture in every store of the demo brand, so that whichever
// store the owner's session is on sells the same things.
function seedCounter(db) {
  const now = Date.now();
  sql(
    db,
    `
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 2, '${WASH}', '', '[]', 5000, 0, ${now}, ${now} FROM stores;
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 2, '${WAX}', '', '[]', 3000, 0, ${now}, ${now} FROM stores;
    INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
      SELECT id, 1, '${OIL}', 'E2E-OIL-0001', '[]', 2000, 3, ${now}, ${now} FROM stores;
    INSERT INTO members (brand_id, store_id, name, mobile, mobile_rev, integral, created_at, updated_at)
      SELECT brand_id, id, '${MEMBER.name}', '${MEMBER.mobile}', '${[...MEMBER.mobile].reverse().join('')}', 1000, ${now}, ${now}
      FROM stores WHERE is_main = 1 LIMIT 1;
    INSERT OR REPLACE INTO points_settings (store_id, is_enable, cash_enable, cash_rate) SELECT id, 1, 1, 100 FROM stores;
    INSERT INTO coupon_templates (store_id, name, type, value, min_amount, scope_type, valid_type, valid_days, created_at)
      SELECT id, '${COUPON}', 2, 1000, 5000, 1, 1, 30, ${now} FROM stores;
    INSERT INTO member_coupons (store_id, coupon_id, member_id, status, source, received_at, valid_from, expire_at)
      SELECT t.store_id, t.id, m.id, 0, 2, ${now}, ${now - 1000}, ${now + 30 * 86400000}
      FROM coupon_templates t, members m WHERE t.name = '${COUPON}' AND m.mobile = '${MEMBER.mobile}';
    `,
  );
}

const memberId = (db) => Number(sql(db, `SELECT id FROM members WHERE mobile = '${MEMBER.mobile}'`));
const lastOrder = (db) =>
  JSON.parse(
    sql(
      db,
      `SELECT json_object('id', id, 'member_id', member_id, 'member_name', member_name, 'pay_amount', pay_amount,
         'coupon_discount', coupon_discount, 'use_integral', use_integral, 'change_give', change_give,
         'payment_name', payment_name) FROM orders ORDER BY id DESC LIMIT 1`,
    ) || 'null',
  );

export function tradeTests({ service, newPage, signIn, OWNER }) {
  describe('quick order', () => {
    let page;
    const deals = [];

    before(async () => {
      seedCounter(service().db);
      page = await newPage();
      page.on('request', (r) => {
        if (r.url().endsWith('/api/store/deal/normal')) deals.push(JSON.parse(r.postData() || '{}'));
      });
      await signIn(page, OWNER, { from: '/trade/quick-order' });
      await page.waitForURL((u) => u.pathname === '/trade/quick-order');
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
    });
    after(async () => page?.context().close());

    async function searchProducts(words) {
      await page.getByPlaceholder('输入产品名称/服务名称/条码').fill(words);
      await page.getByRole('button', { name: '搜索' }).click();
    }
    const product = (name) => page.locator('.browser-item').filter({ hasText: name });
    async function addProduct(name) {
      const before = await cartRows(page).count();
      await product(name).click();
      await until('the line in the cart', async () => (await cartRows(page).count()) === before + 1);
    }
    async function settled() {
      // The footer button is enabled again once the last preview was applied.
      await until('the preview applied', () => page.locator('.trade-submit').isEnabled());
    }
    const pickMember = () => pickCounterMember(page, MEMBER);

    test('a member buys two items with a coupon and points', async () => {
      const db = service().db;
      await pickMember();
      await page.locator('.arco-radio-button').filter({ hasText: '服务' }).click();
      await searchProducts('柜台测试');
      await product(WASH).waitFor();
      assert.equal(await cartRows(page).count(), 0, 'two hits add nothing');
      assert.equal(await page.getByPlaceholder('输入产品名称/服务名称/条码').inputValue(), '');
      await addProduct(WASH);
      await addProduct(WAX);
      await settled();

      const bar = page.locator('.coupon-bar');
      await bar.filter({ hasText: '有 1 张优惠券可用' }).waitFor();
      await bar.click();
      const coupons = dialogOf(page, '选择优惠券');
      await coupons.locator('.coupon-card').filter({ hasText: COUPON }).click();
      await coupons.waitFor({ state: 'hidden' });
      await bar.filter({ hasText: `${COUPON} 1 张优惠券可用` }).waitFor();
      await settled();

      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.waitFor();
      await confirm.getByText('订单总额：').waitFor();
      await confirm.locator('.confirm-row').filter({ hasText: '优惠券：' }).filter({ hasText: '-¥ 10.00' }).waitFor();
      const points = confirm.locator('.confirm-points');
      await points.filter({ hasText: '积分抵现：可用' }).waitFor();
      await points.locator('.arco-switch').click();
      await confirm.locator('.confirm-row').filter({ hasText: '积分抵扣：' }).filter({ hasText: '积分)' }).waitFor();
      await until('the points preview', () => deals.at(-1)?.use_integral === 1);
      await settled();
      const due = (await confirm.locator('.confirm-due').textContent()).trim();
      assert.equal(await dueOnFooter(page), `¥ ${due}`);

      await confirm.getByRole('button', { name: '确定' }).click();
      await toast(page, '订单提交成功').waitFor();
      await confirm.waitFor({ state: 'hidden' });
      const order = lastOrder(db);
      assert.equal(order.member_id, memberId(db));
      assert.equal((order.pay_amount / 100).toFixed(2), due, 'the booked amount is the one shown');
      assert.equal(order.coupon_discount, 1000);
      assert.ok(order.use_integral > 0);
      const committed = deals.at(-1);
      assert.equal(committed.submit, true);
      assert.deepEqual(
        committed.products.map((p) => [p.number, p.is_custom_price]),
        [
          [1, false],
          [1, false],
        ],
      );
      // The sale starts over for a walk-in customer.
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      await page.getByRole('button', { name: '选择会员' }).waitFor();
      assert.equal(await page.locator('.coupon-bar').count(), 0);
    });

    test('the order discount is held to total_price as it is typed, and the field shows what was sent', async () => {
      await searchProducts('柜台测试');
      await addProduct(WAX);
      await settled();
      const field = page.locator('.order-discount-input input');
      await field.click();
      await field.pressSequentially('999');
      const total = 30;
      await until('the typed discount sent, held to the total', () => deals.at(-1)?.change_give === total);
      await settled();
      await field.press('Tab');
      assert.equal(await field.inputValue(), total.toFixed(2));
      assert.equal(deals.at(-1)?.change_give, total);
      await settled();
      assert.equal(await dueOnFooter(page), '¥ 0.00');
    });

    test('a walk-in sale with typed name and mobile', async () => {
      const db = service().db;
      await page.reload();
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      await page.getByPlaceholder('会员名称').fill('路人甲');
      await page.getByPlaceholder('会员手机号').fill('12345');
      await page.getByPlaceholder('会员名称').click();
      await toast(page, '请输入正确的 11 位手机号').waitFor();
      await page.getByPlaceholder('会员手机号').fill('13911112222');
      const sent = deals.length;
      await page.getByPlaceholder('会员手机号').press('Enter');
      await until('the walk-in preview', () => deals.length > sent && deals.at(-1).member.name === '路人甲');
      assert.equal(deals.at(-1).member.mobile, '13911112222');
      assert.equal(deals.at(-1).member.id, undefined);

      await page.locator('.arco-radio-button').filter({ hasText: '产品' }).click();
      await until('the kind remembered', async () => (await page.evaluate(() => localStorage.getItem('quick-order-product-type'))) === '1');
      await searchProducts('E2E-OIL-0001');
      await until('the barcode hit added', async () => (await cartRows(page).count()) === 1);
      assert.equal(await page.getByPlaceholder('输入产品名称/服务名称/条码').inputValue(), '');
      await settled();
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.getByText('路人甲').waitFor();
      await confirm.getByText('当前收款方式只做记账处理。请确认已经通过现金收到款项后再进行收款操作。').waitFor();
      await confirm.locator('.confirm-type').filter({ hasText: '余额支付' }).click();
      assert.equal(await confirm.getByText('当前收款方式只做记账处理').count(), 0);
      await confirm.locator('.confirm-type').filter({ hasText: '现金' }).click();
      await settled();
      await confirm.getByRole('button', { name: '确定' }).click();
      await toast(page, '订单提交成功').waitFor();
      const order = lastOrder(db);
      assert.equal(order.member_id, null);
      assert.equal(order.member_name, '路人甲');
      assert.equal(order.pay_amount, 2000);
      assert.equal(order.payment_name, '现金');
    });

    test('parking and restoring a sale', async () => {
      // The kind chosen in the walk-in sale outlives a reload.
      await page.reload();
      await page.locator('.arco-radio-button.arco-radio-checked').filter({ hasText: '产品' }).waitFor();
      await page.locator('.arco-radio-button').filter({ hasText: '服务' }).click();
      await page.getByRole('button', { name: '挂单' }).click();
      await toast(page, '请先选择项目再挂单').waitFor();
      await searchProducts('柜台测试');
      await addProduct(WASH);
      await addProduct(WAX);
      await settled();
      await page.locator('.order-discount-input input').fill('5');
      await page.locator('.order-discount-input input').press('Enter');
      await until('the discount priced', () => deals.at(-1)?.change_give === 5);
      await settled();
      const due = await dueOnFooter(page);
      await page.getByRole('button', { name: '挂单' }).click();
      await toast(page, '已挂单，可在「取单」中恢复').waitFor();
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tolvane-trade-pending-orders')));
      assert.equal(stored.length, 1);
      assert.equal(stored[0].page, 'QuickOrder');
      assert.equal(stored[0].summary, '已选 2 个项目');

      await page.locator('.counter-panel-foot .arco-badge').filter({ hasText: '1' }).waitFor();
      await page.getByRole('button', { name: '取单' }).click();
      const take = dialogOf(page, '取单');
      const entry = take.locator('.held-item').filter({ hasText: '项目消费' });
      await entry.filter({ hasText: '已选 2 个项目' }).filter({ hasText: due }).waitFor();
      await entry.getByRole('button', { name: '恢复' }).click();
      await toast(page, '已恢复挂单').waitFor();
      await until('two lines back', async () => (await cartRows(page).count()) === 2);
      await settled();
      assert.equal(await dueOnFooter(page), due);
      assert.equal(deals.at(-1).change_give, 5);
      assert.equal(await page.evaluate(() => localStorage.getItem('tolvane-trade-pending-orders')), '[]');
    });

    test('a commit answer overtaken by a newer preview is still the outcome: one order, the screen resets', async () => {
      const db = service().db;
      sql(db, `UPDATE members SET integral = 1000 WHERE mobile = '${MEMBER.mobile}'`);
      await pickMember();
      await settled();
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      const points = confirm.locator('.confirm-points');
      await points.filter({ hasText: '积分抵现：可用' }).waitFor();
      await settled();

      let release;
      const released = new Promise((resolve) => (release = resolve));
      let commitSeen = false;
      await page.route('**/api/store/deal/normal', async (route) => {
        const body = JSON.parse(route.request().postData() || '{}');
        if (!body.submit) return route.continue();
        commitSeen = true;
        const response = await route.fetch();
        await released;
        await route.fulfill({ response });
      });
      const ordersBefore = Number(sql(db, 'SELECT count(*) FROM orders'));
      await confirm.getByRole('button', { name: '确定' }).click();
      await until('the commit sent', () => commitSeen);
      const sent = deals.length;
      await points.locator('.arco-switch').click();
      await until('the newer preview answered', async () => deals.length > sent && (await confirm.locator('.confirm-row').filter({ hasText: '积分抵扣：' }).count()) > 0);
      release();
      // The booked sale is the outcome, whatever was priced after it.
      await toast(page, '订单提交成功').waitFor();
      await confirm.waitFor({ state: 'hidden' });
      await page.unroute('**/api/store/deal/normal');
      assert.equal(await cartRows(page).count(), 0, 'the screen starts a new sale');
      assert.equal(Number(sql(db, 'SELECT count(*) FROM orders')), ordersBefore + 1, 'exactly one order');
      assert.equal(await dueOnFooter(page), '¥ 0.00');
    });

    test('remark and photos travel with the sale; without a camera the dialog says so', async () => {
      const db = service().db;
      // A new sale on a fresh page, whatever the case before left.
      await page.reload();
      await page.getByText('请从右侧选择产品/服务加入订单').waitFor();
      await searchProducts('柜台测试');
      await addProduct(WASH);
      await settled();
      await page.getByRole('button', { name: '订单备注' }).click();
      const remark = dialogOf(page, '订单备注');
      await remark.locator('.remark-add').hover();
      await remark.locator('.remark-add-item').filter({ hasText: '拍照' }).click();
      const camera = dialogOf(page, '拍照');
      await camera.locator('.camera-error').filter({ hasText: /^无法打开摄像头：.+。可点“取消”后改用「选择图片」上传。$/ }).waitFor();
      await camera.getByRole('button', { name: '取消' }).click();
      await camera.waitFor({ state: 'hidden' });

      await remark.locator('.remark-file').setInputFiles({ name: 'work.png', mimeType: 'image/png', buffer: PICTURE });
      await toast(page, '已上传 1 张图片').waitFor();
      await remark.locator('.remark-photo').waitFor();
      await remark.getByPlaceholder('请输入订单备注（选填）').fill('端到端备注');
      await remark.getByRole('button', { name: '确定' }).click();
      await remark.waitFor({ state: 'hidden' });

      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await until('the preview with the photos', () => deals.at(-1)?.images?.length === 1);
      assert.equal(deals.at(-1).remark, '端到端备注');
      await settled();
      await confirm.getByRole('button', { name: '确定' }).click();
      await toast(page, '订单提交成功').waitFor();
      const row = JSON.parse(sql(db, "SELECT json_object('remark', remark, 'images', images) FROM orders ORDER BY id DESC LIMIT 1"));
      assert.equal(row.remark, '端到端备注');
      assert.match(JSON.parse(row.images)[0], /\/uploads\//);
    });
  });
}

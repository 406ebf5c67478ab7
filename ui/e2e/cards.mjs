// End to end for card sales: a member buys a count card and a stored-value
// card and tops up at the card-sale counter, one sale is refunded from the
// order list, and the member list shows the balance and uses as they went.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, openCardSale, pickCounterMember, seedCountCard, settleCardSale, sql, toastOf, until } from './support.mjs';

const MEMBER = { name: '办卡顾客', mobile: '13766660401' };
const CUT = '办卡测试剪发';
const COUNT_CARD = '剪发5次卡';
const STORED_CARD = '储值1000送100';

const toast = toastOf;

function seed(db) {
  seedCountCard(db, { member: MEMBER, service: CUT, servicePrice: 5000, card: COUNT_CARD, cardPrice: 20000 });
  sql(
    db,
    `INSERT INTO card_templates (store_id, type, name, charge_money, gift_money, price, created_at)
       SELECT id, 3, '${STORED_CARD}', 100000, 10000, 100000, ${Date.now()} FROM stores;`,
  );
}

const memberValue = (db, column) => Number(sql(db, `SELECT ${column} FROM members WHERE mobile = '${MEMBER.mobile}'`));

export function cardTests({ service, newPage, signIn, OWNER }) {
  describe('card sale', () => {
    let page;
    let deals = [];

    before(async () => {
      seed(service().db);
      ({ page, bodies: deals } = await openCardSale({ newPage, signIn, who: OWNER, dealPath: '/api/store/deal/applyCard' }));
    });
    after(async () => page?.context().close());

    const pickMember = () => pickCounterMember(page, MEMBER);
    const settle = (due) => settleCardSale(page, due);

    test('sells a count card and a stored-value card, then tops up', async () => {
      const db = service().db;
      await page.locator('.arco-radio-button').filter({ hasText: '办卡' }).click();
      await pickMember();
      await page.locator('.apply-card-choice').filter({ hasText: COUNT_CARD }).click();
      await settle('200.00');
      assert.equal(deals.at(-1).submit, true);
      assert.equal(deals.at(-1).type, '1');
      await until('the held card', () => sql(db, `SELECT COUNT(*) FROM held_cards WHERE name = '${COUNT_CARD}'`) === '1');

      await pickMember();
      await page.locator('.apply-card-choice').filter({ hasText: STORED_CARD }).click();
      await settle('1000.00');
      await until('the stored money', () => memberValue(db, 'balance') === 110000);

      await page.locator('.arco-radio-button').filter({ hasText: '充值' }).click();
      await pickMember();
      await page.getByPlaceholder('请输入充值金额').fill('500');
      await page.getByPlaceholder('请输入实收金额').fill('450');
      await page.getByRole('button', { name: '确定' }).click();
      await page.locator('.apply-card-table').filter({ hasText: '快捷充值' }).waitFor();
      await settle('450.00');
      assert.deepEqual(deals.at(-1).amount_form, { amount: 500, price: 450 });
      assert.equal(deals.at(-1).pay_amount, 0);
      await until('the top-up', () => memberValue(db, 'balance') === 160000);
      // The form keeps its amounts for the next customer; the line is gone.
      assert.equal(await page.getByPlaceholder('请输入充值金额').inputValue(), '500.00');
      assert.equal(await page.locator('.apply-card-table').filter({ hasText: '快捷充值' }).count(), 0);
    });

    test('the member list shows the balance and uses; a refund takes the card back', async () => {
      const db = service().db;
      await page.goto(service().url + '/member');
      const row = page.locator('tbody .arco-table-tr').filter({ hasText: MEMBER.name });
      await page.getByPlaceholder('会员名、卡号、手机号').fill(MEMBER.mobile);
      await page.getByRole('button', { name: '查询' }).click();
      await row.filter({ hasText: '余额：¥1600.00' }).filter({ hasText: '卡项：5次' }).waitFor();

      await page.goto(service().url + '/order');
      const order = page.locator('.order-page tbody .arco-table-tr').filter({ hasText: `${COUNT_CARD} x 1` });
      await order.filter({ hasText: '办卡' }).waitFor();
      await order.getByRole('button', { name: '详情' }).click();
      const detail = dialogOf(page, '订单详情');
      await detail.getByText('消费类型：办卡').waitFor();
      await detail.getByRole('button', { name: '退单' }).click();
      await toast(page, '操作成功').waitFor();
      await order.filter({ hasText: '已退单' }).waitFor();

      await page.goto(service().url + '/member');
      await page.getByPlaceholder('会员名、卡号、手机号').fill(MEMBER.mobile);
      await page.getByRole('button', { name: '查询' }).click();
      await row.filter({ hasText: '余额：¥1600.00' }).waitFor();
      assert.equal(await row.filter({ hasText: '卡项：' }).count(), 0, 'the refunded card holds no uses');
      assert.equal(sql(db, `SELECT status FROM held_cards WHERE name = '${COUNT_CARD}'`), '1');
    });

    test('the card screens fit their place at 1180 x 720 and the card form stays inside the window', async () => {
      await page.setViewportSize({ width: 1180, height: 720 });
      // Lists and the mode panel scroll inside the screen, which never grows past its place.
      for (const [path, root] of [
        ['/trade/apply-card', '.apply-card'],
        ['/member-card', '.member-card-page'],
      ]) {
        await page.goto(service().url + path);
        await page.locator(root).waitFor();
        const fits = await page.locator(root).evaluate((e) => e.scrollHeight <= e.clientHeight + 1);
        assert.ok(fits, `${path} overflows its place`);
      }
      await page.getByRole('button', { name: '添加卡项' }).click();
      const form = dialogOf(page, '新增卡项');
      await form.waitFor();
      const box = await form.boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= 720 && box.width <= 1180 - 32, 'the card form stays inside the window');
    });
  });
}

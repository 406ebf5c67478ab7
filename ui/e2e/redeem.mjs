// End to end for card redemption: a member buys a count card, the member
// profile shows it, two uses are redeemed at the redemption counter and the
// profile shows them gone; refunding the visit brings them back.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { dialogOf, openCardSale, pickCounterMember, seedCountCard, settleCardSale, sql, toastOf, until } from './support.mjs';

const MEMBER = { name: '扣卡顾客', mobile: '13766660501' };
const WASH = '扣卡测试洗头';
const CARD = '洗头5次卡';

export function redeemTests({ service, newPage, signIn, OWNER }) {
  describe('card redemption', () => {
    let page;
    let visits = [];

    before(async () => {
      seedCountCard(service().db, { member: MEMBER, service: WASH, servicePrice: 3000, card: CARD, cardPrice: 10000 });
      const viewport = { width: 1440, height: 900 };
      ({ page, bodies: visits } = await openCardSale({ newPage, signIn, who: OWNER, dealPath: '/api/store/deal/useCard', viewport }));
    });
    after(async () => page?.context().close());

    async function openProfile() {
      await page.goto(service().url + '/member');
      await page.getByPlaceholder('会员名、卡号、手机号').fill(MEMBER.mobile);
      await page.getByRole('button', { name: '查询' }).click();
      const row = page.locator('.member-page tbody .arco-table-tr').filter({ hasText: MEMBER.name });
      await row.getByText('详情', { exact: true }).click();
      const profile = dialogOf(page, '会员详情');
      await profile.locator('.profile-name').filter({ hasText: MEMBER.name }).waitFor();
      await profile.locator('.arco-tabs-tab').filter({ hasText: '卡项余额' }).click();
      return profile;
    }

    async function usesShown(left) {
      const profile = await openProfile();
      await profile.locator('.profile-cards tbody .arco-table-tr').filter({ hasText: CARD }).filter({ hasText: `${WASH} x ${left}次` }).waitFor();
      await page.keyboard.press('Escape');
      await profile.waitFor({ state: 'hidden' });
    }

    test('the card sold shows in the profile; two uses are redeemed and then refunded', async () => {
      const db = service().db;
      // The card is sold at the card-sale counter.
      await page.locator('.arco-radio-button').filter({ hasText: '办卡' }).click();
      await pickCounterMember(page, MEMBER);
      await page.locator('.apply-card-choice').filter({ hasText: CARD }).click();
      await settleCardSale(page, '100.00');
      await usesShown(5);

      // Two uses at the redemption counter.
      await page.goto(service().url + '/trade/use-card');
      await pickCounterMember(page, MEMBER);
      const chooser = dialogOf(page, '选择会员卡');
      await chooser.locator('tbody .arco-table-tr').filter({ hasText: CARD }).getByRole('button', { name: '使用' }).click();
      await chooser.waitFor({ state: 'hidden' });
      await page.locator('.use-card-title').filter({ hasText: `${CARD}项目` }).waitFor();
      await page.locator('.card-item').filter({ hasText: WASH }).click();
      await page.locator('.use-card-table .cart-number .arco-input-number-step-button').last().click();
      await until('two uses priced', () => visits.at(-1)?.products?.[0]?.number === 2);
      await until('the visit priced', async () => (await page.locator('.trade-due-amount').textContent()).includes('0.00'));
      await page.locator('.trade-submit').click();
      const confirm = dialogOf(page, '确认收款');
      await confirm.getByText('次卡抵扣：').waitFor();
      await confirm.getByRole('button', { name: '确定' }).click();
      await toastOf(page, '扣卡成功').waitFor();
      const booked = visits.at(-1);
      assert.equal(booked.submit, true);
      assert.ok(booked.booking_key, 'the commit carries its booking key');
      assert.equal(booked.products[0].number, 2);
      await until('the uses taken', () => sql(db, `SELECT COUNT(*) FROM held_card_logs WHERE kind = 'use'`) === '1');
      await usesShown(3);

      // The visit is refunded from the profile's consumption records.
      const profile = await openProfile();
      await profile.locator('.arco-tabs-tab').filter({ hasText: '消费记录' }).click();
      const order = profile.locator('tbody .arco-table-tr').filter({ hasText: '扣卡' });
      await order.getByText('详情', { exact: true }).click();
      const detail = dialogOf(page, '订单详情');
      await detail.getByRole('button', { name: '退单' }).click();
      await toastOf(page, '操作成功').waitFor();
      await detail.waitFor({ state: 'hidden' });
      await page.keyboard.press('Escape');
      await usesShown(5);
    });
  });
}

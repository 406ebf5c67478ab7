// End to end for the store's home: a booking heard in one of two windows
// only and read from its pop-up, the store's information kept, and a sale and
// a top-up in the dashboard's seven days — against the real service the runner started.
import { describe, test, after } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './support.mjs';

const POLL_WAIT_MS = 25000; // the header polls every 10 seconds

async function call(service, page, path, body = {}) {
  const token = await page.evaluate(() => localStorage.getItem('token'));
  const res = await fetch(service.url + path, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return res.json();
}

async function unreadCount(service, page) {
  const token = await page.evaluate(() => localStorage.getItem('token'));
  const res = await fetch(service.url + '/api/store/notification/unread', { headers: { Authorization: `Bearer ${token}` } });
  return (await res.json()).data.count;
}

const storeDay = (daysAfter) => {
  const d = new Date(Date.now() + 8 * 3600_000 + daysAfter * 86_400_000);
  return d.toISOString().slice(0, 10);
};

export function homeTests({ service, newPage, signIn, OWNER }) {
  describe('store home', () => {
    const pages = [];
    after(async () => {
      for (const p of pages) await p.context().close().catch(() => {});
    });

    test('a new booking pops up in one of two windows only, and opening it marks it read', async () => {
      const first = await newPage();
      pages.push(first);
      await signIn(first, OWNER, { from: '/dashboard' });
      // A second window of the same program shares the first one's storage.
      const second = await first.context().newPage();
      await second.goto(service().url + '/dashboard');
      await second.locator('.notice-bell').waitFor();
      const badge = (p) => p.locator('.notice-bell-badge .arco-badge-number').textContent().catch(() => '0');
      const before = await Promise.all([first, second].map(badge));

      const booked = await call(service(), first, '/api/store/appointment/form', {
        name: '韩梅梅',
        mobile: '13700001111',
        product_id: 0,
        product_name: '精剪',
        staff_id: 0,
        date: storeDay(1),
        time: '10:00',
        datetime: `${storeDay(1)} 10:00`,
        remark: '',
      });
      assert.equal(booked.code, 0, booked.msg);

      const card = (p) => p.locator('.arco-notification').filter({ hasText: '新预约提醒' });
      const popped = await until(
        'the pop-up in one window',
        async () => ((await card(first).count()) ? first : (await card(second).count()) ? second : null),
        POLL_WAIT_MS,
      );
      const other = popped === first ? second : first;
      // The other window has seen the new count too, and popped nothing.
      const otherBefore = before[other === first ? 0 : 1];
      await until('the other window\'s count', async () => (await badge(other)) !== otherBefore, POLL_WAIT_MS);
      assert.equal(await card(other).count(), 0);
      const leaders = await first.evaluate(() => JSON.parse(localStorage.getItem('notice-center-leader') ?? 'null'));
      assert.ok(leaders?.id, 'a leader record stands');

      const unreadBefore = await unreadCount(service(), first);
      assert.ok(unreadBefore > 0);
      await card(popped).getByRole('button', { name: '查看预约' }).click();
      await popped.waitForURL((u) => u.pathname === '/appointment' && u.searchParams.get('id') === String(booked.data.id));
      await popped.getByText('正在查看通知关联的预约 #').waitFor();
      await until('the notification read', async () => (await unreadCount(service(), first)) === unreadBefore - 1);
    });

    test('the store information is kept across a reload', async () => {
      const page = await newPage();
      pages.push(page);
      await signIn(page, OWNER, { from: '/setting?tab=store' });
      const name = page.getByPlaceholder('请输入店铺名称');
      await until('the store record loaded', async () => (await name.inputValue()) !== '');
      await name.fill('端到端新店名');
      await page.getByPlaceholder('请输入联系电话').fill('139-8888-7777');
      assert.equal(await page.getByPlaceholder('请输入联系电话').inputValue(), '13988887777');
      await page.getByRole('button', { name: '保存' }).click();
      await page.locator('.arco-message').filter({ hasText: '操作成功' }).waitFor();
      await page.reload();
      await until('the saved name', async () => (await page.getByPlaceholder('请输入店铺名称').inputValue()) === '端到端新店名');
      assert.equal(await page.getByPlaceholder('请输入联系电话').inputValue(), '13988887777');
    });

    test('a sale and a top-up show in the dashboard\'s seven days', async () => {
      const page = await newPage();
      pages.push(page);
      await signIn(page, OWNER, { from: '/dashboard' });
      const before = (await call(service(), page, '/api/store/dashboard/webIndex')).data[6];
      const fen = (yuan) => Math.round(Number(yuan) * 100);
      // Sold the way the counter sells: a commit of the deal routes, each
      // under its own booking key.
      const item = (await call(service(), page, '/api/store/product/list', { page: 1, pageSize: 1, type: 2, words: '' })).data.list[0];
      const checkout = { payment: { id: 1, name: '现金' }, submit: true, images: [], remark: '' };
      const sale = await call(service(), page, '/api/store/deal/normal', {
        ...checkout,
        member: { name: '', mobile: '' },
        products: [{ id: item.id, price: Number(item.price), number: 1, staffs: [], is_custom_price: false }],
        use_integral: 0,
        change_give: 0,
        coupon_id: 0,
        booking_key: `home-sale-${Date.now()}`,
      });
      assert.equal(sale.code, 0, sale.msg);
      const topUp = await call(service(), page, '/api/store/deal/applyCard', {
        ...checkout,
        member: { name: '', mobile: '13766660888' },
        type: '2',
        amount_form: { amount: '300', price: '300' },
        times_form: { products: [] },
        card_id: 0,
        pay_amount: 0,
        booking_key: `home-top-up-${Date.now()}`,
      });
      assert.equal(topUp.code, 0, topUp.msg);
      const received = fen(before.use_money_amount) + fen(sale.data.pay_amount) + 30000;
      const cardSales = fen(before.card_sale_amount) + 30000;

      await page.reload();
      const show = (n) => (n / 100).toLocaleString('en-US', { minimumFractionDigits: 2 });
      const figure = (title) => page.locator('.figure-card').filter({ hasText: title }).locator('.figure-today');
      await figure('今日实收金额(元)').filter({ hasText: show(received) }).waitFor();
      await figure('今日售卡金额(元)').filter({ hasText: show(cardSales) }).waitFor();
      // The chart describes its points for screen readers: today's money is there.
      const chart = page.locator('.trend-chart');
      await until('the sale in the chart', async () => ((await chart.getAttribute('aria-label')) ?? '').includes(String(received / 100)));
    });
  });
}

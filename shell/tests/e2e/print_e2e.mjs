// End to end, the typical sale at a desktop counter: the real shell under
// WebKitWebDriver, the real store service on a fresh database and a private
// cupsd whose cups-pdf queue stands in for the receipt printer.
//   - every built screen fits the window at 1440 × 900 and 1180 × 720, and
//     the pay button of each counter screen lies inside it;
//   - the queue chosen in the printer settings, the print wish on: a Quick
//     order sale of two lines is booked and a receipt 58 mm wide comes out of
//     the queue, its paper ending at most 15 mm below its last printed row;
//   - the wish off: the sale is booked, nothing prints and the page never
//     asks for the order detail;
//   - no local printer, the wish on: the sale asks "未选择小票机"; going on
//     without printing books the sale and prints nothing.
// Usage: node print_e2e.mjs SHELL SERVER   (needs DISPLAY, and CUPS_SERVER,
// TOLVANE_TEST_QUEUE and TOLVANE_TEST_PDF_DIR of the cupsd fixture)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { WebDriver, freePort, openShell, shellHome, sleep, startDriver, startStoreService, stopAll, waitFor } from './webdriver.mjs';
import { SHOWN_SCRIPT, WINDOW_SIZES, builtScreens, steadyMeasure } from '../../../ui/e2e/screens.mjs';

const [shellBinary, serverBinary] = process.argv.slice(2);
assert.ok(serverBinary, 'usage: print_e2e.mjs SHELL SERVER');
const queue = process.env.TOLVANE_TEST_QUEUE;
const pdfDir = process.env.TOLVANE_TEST_PDF_DIR;
assert.ok(process.env.CUPS_SERVER && queue && pdfDir, 'needs the cupsd fixture (CUPS_SERVER, TOLVANE_TEST_QUEUE, TOLVANE_TEST_PDF_DIR)');

// A port of its own, handed to the page through the shell's service-address
// setting, so that other runs of the suite on this machine do not meet it.
const SERVICE_PORT = await freePort();
const OWNER = { mobile: '13800000000', password: 'tolvane123' };
const PRODUCT = '小票测试洗车';
// 58 mm in PostScript points.
const RECEIPT_WIDTH_PT = (58 / 25.4) * 72;
// How long a print that is not meant to happen gets to show up anyway: the
// order is booked before the page would ask for its detail, so this covers
// the detail request, the layout and the hand-over to the spooler.
const NOTHING_PRINTED_WAIT_MS = 5000;

const home = mkdtempSync(join(tmpdir(), 'tolvane-print-e2e-'));
const db = join(home, 'store.db');
const children = [];
let output = '';

const sql = (statement) =>
  execFileSync('sqlite3', ['-cmd', '.timeout 5000', db, statement], { encoding: 'utf8' }).trim();

// One service item in every store of the demo brand, so that whichever
// store the owner's session is on sells it; its name is a single search hit.
function seedProduct() {
  const now = Date.now();
  sql(`INSERT INTO products (store_id, type, name, bar_code, images, price, stock, created_at, updated_at)
       SELECT id, 2, '${PRODUCT}', '', '[]', 1800, 0, ${now}, ${now} FROM stores;`);
}

const orderCount = () => Number(sql('SELECT count(*) FROM orders'));
const lastOrderLines = () => Number(sql('SELECT count(*) FROM order_products WHERE order_id = (SELECT max(id) FROM orders)'));
const lastOrderProducts = () =>
  sql('SELECT group_concat(product_name) FROM order_products WHERE order_id = (SELECT max(id) FROM orders)');

// What the queue has been given: every job it ever took (cups-pdf names its
// file after the job's title, so a second receipt replaces the first file),
// the jobs still waiting, and the files in its output folder with their
// modification times.
const lpstat = (...args) => execFileSync('lpstat', [...args, '-o', queue], { encoding: 'utf8' }).trim();
const jobCount = () => lpstat('-W', 'all').split('\n').filter(Boolean).length;
const queueIdle = () => lpstat() === '';
const pdfs = () =>
  Object.fromEntries(
    readdirSync(pdfDir)
      .filter((name) => name.endsWith('.pdf'))
      .map((name) => [name, statSync(join(pdfDir, name)).mtimeMs]),
  );
const queueState = () => ({ jobs: jobCount(), files: pdfs() });
// How far below its last printed row the paper of a receipt goes, in mm:
// the page drawn at 72 dpi in grey, its last row with any dark pixel.
const MAX_BLANK_TAIL_MM = 15;
function blankTailMm(file) {
  const pgm = execFileSync('pdftoppm', ['-r', '72', '-gray', '-singlefile', join(pdfDir, file)], { maxBuffer: 64 << 20 });
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.toString('latin1', 0, 64));
  assert.ok(header, 'a grey picture of the receipt');
  const [whole, width, height] = [header[0].length, Number(header[1]), Number(header[2])];
  let last = -1;
  for (let row = 0; row < height; row += 1) {
    const line = pgm.subarray(whole + row * width, whole + (row + 1) * width);
    if (line.some((v) => v < 128)) last = row;
  }
  assert.ok(last >= 0, 'something printed on the receipt');
  return ((height - 1 - last) / 72) * 25.4;
}

function pageSizePoints(file) {
  const info = execFileSync('pdfinfo', [join(pdfDir, file)], { encoding: 'utf8' });
  const match = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  assert.ok(match, info);
  return { width: Number(match[1]), height: Number(match[2]) };
}

// --- the page, through WebDriver ---------------------------------------

const webdriver = new WebDriver(await freePort());
const xpathLiteral = (text) => (text.includes("'") ? `"${text}"` : `'${text}'`);
const byClass = (name) => `contains(concat(' ', normalize-space(@class), ' '), ' ${name} ')`;
const modal = (title) =>
  `//*[${byClass('arco-modal')}][.//*[${byClass('arco-modal-title')}][normalize-space()=${xpathLiteral(title)}]]`;
const button = (text, within = '') => `${within}//button[normalize-space()=${xpathLiteral(text)}]`;
const toast = (text) => `//*[${byClass('arco-message')}][contains(normalize-space(), ${xpathLiteral(text)})]`;
const printWish = `//label[${byClass('arco-checkbox')}][normalize-space()='打印小票']`;

async function find(xpath) {
  const element = await webdriver.request('POST', webdriver.session('/element'), { using: 'xpath', value: xpath });
  return Object.values(element)[0];
}
// Whether an element the XPath names is on screen (closed dialogs stay in
// the document, hidden).
const present = (xpath) =>
  webdriver.run(
    `const found = document.evaluate(arguments[0], document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
     for (let i = 0; i < found.snapshotLength; i += 1) if (found.snapshotItem(i).getClientRects().length > 0) return true;
     return false;`,
    xpath,
  );
// Dialogs and drop-downs zoom and fade in and out; a click is aimed at the
// element's centre, which only holds still once they are done. Spinners run
// for ever and do not count.
const still = () =>
  webdriver.run(
    'return document.getAnimations().every((a) => a.playState !== "running" || a.effect.getComputedTiming().iterations === Infinity)',
  );
// Clicks once the element is there, the page holds still and the element
// takes the click.
const clickWhen = (what, xpath, timeoutMs) =>
  waitFor(
    what,
    async () => {
      try {
        if (!(await still())) return false;
        await webdriver.request('POST', webdriver.session(`/element/${await find(xpath)}/click`), {});
        return true;
      } catch {
        return false;
      }
    },
    timeoutMs,
  );
async function type(xpath, text) {
  const id = await waitFor(`the field ${xpath}`, () => find(xpath).catch(() => null));
  await webdriver.request('POST', webdriver.session(`/element/${id}/value`), { text });
}
async function clearField(xpath) {
  const id = await waitFor(`the field ${xpath}`, () => find(xpath).catch(() => null));
  await webdriver.request('POST', webdriver.session(`/element/${id}/clear`), {});
}

// Sizes the window so that the page gets exactly `size`, whatever the
// window adds around it, and waits until the page has taken it.
async function windowOfInnerSize(size) {
  const inner = () => webdriver.run('return [window.innerWidth, window.innerHeight]');
  await webdriver.windowRect(size);
  const [w, h] = await waitFor(`the window at ${size.width} × ${size.height}`, async () => {
    const a = await inner();
    const b = await inner();
    return a[0] === b[0] && a[1] === b[1] && (a[0] !== 0 ? a : null);
  });
  if (w === size.width && h === size.height) return;
  const outer = await webdriver.windowRect();
  await webdriver.windowRect({ width: outer.width + size.width - w, height: outer.height + size.height - h });
  await waitFor(`the page at ${size.width} × ${size.height}`, async () => {
    const [iw, ih] = await inner();
    return iw === size.width && ih === size.height;
  });
}

// Every built screen at each window size: the document no taller than the
// window, and the pay button of each counter screen inside it.
async function checkScreensFit() {
  const screens = builtScreens();
  assert.ok(screens.some((s) => s.name === 'QuickOrder'), 'the counter is among the screens');
  for (const size of WINDOW_SIZES) {
    await windowOfInnerSize(size);
    const faults = [];
    for (const screen of screens) {
      await webdriver.navigate('app://localhost' + screen.path);
      await waitFor(`${screen.path} shown`, () => webdriver.run(SHOWN_SCRIPT, screen.name, screen.counter));
      const m = await steadyMeasure((body) => webdriver.run(body), screen.path, waitFor);
      if (m.documentHeight > m.windowHeight) faults.push(`${screen.path}: document ${m.documentHeight} px`);
      if (screen.counter && !(m.payBottom !== null && m.payBottom <= m.windowHeight))
        faults.push(`${screen.path}: 开单并收款 ends at ${m.payBottom} px`);
    }
    assert.deepEqual(faults, [], `screens not fitting ${size.width} × ${size.height}`);
  }
  await windowOfInnerSize(WINDOW_SIZES[0]);
}
const pathname = async () => new URL(await webdriver.url()).pathname;
const storage = (key) => webdriver.run('return localStorage.getItem(arguments[0])', key);

// Requests the page made to the order detail since the last clear.
const detailRequests = () =>
  webdriver.run(
    'return performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.includes("/api/store/order/detail")).length',
  );
const forgetRequests = () =>
  webdriver.run('performance.setResourceTimingBufferSize(100000); performance.clearResourceTimings();');

async function signIn() {
  await webdriver.navigate('app://localhost/login');
  // index.html draws the sign-in page; its fields take input once the entry
  // script has made the drawing live (and dropped its first-paint mark).
  await waitFor('the live sign-in page', () => webdriver.run('return !document.querySelector(".first-paint")'));
  await type("//input[@placeholder='请输入手机号']", OWNER.mobile);
  await type("//input[@placeholder='请输入密码']", OWNER.password);
  await clickWhen('the sign-in button', button('登录'));
  await waitFor('the signed-in layout', async () => !(await pathname()).startsWith('/login'));
}

async function openPrinterSettings() {
  await webdriver.navigate('app://localhost/setting?tab=printer');
  await waitFor('本机打印机', () => present("//label[normalize-space()='本机打印机']"));
}

async function pointAt(xpath) {
  const [x, y] = await waitFor(`the element ${xpath}`, () =>
    webdriver.run(
      `const e = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       if (!e) return null;
       const r = e.getBoundingClientRect();
       return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
      xpath,
    ),
  );
  await webdriver.request('POST', webdriver.session('/actions'), {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }],
      },
    ],
  });
}

async function openQuickOrder() {
  await webdriver.navigate('app://localhost/trade/quick-order');
  await waitFor('the Quick order screen', () => present("//*[normalize-space()='请从右侧选择产品/服务加入订单']"));
}

async function setPrintWish(on) {
  const checked = () =>
    webdriver.run(
      'const l = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue; return l ? l.classList.contains("arco-checkbox-checked") : null',
      printWish,
    );
  await waitFor('the print wish in the footer', async () => (await checked()) !== null);
  if ((await checked()) !== on) await clickWhen('the print wish', printWish);
  await waitFor(`the print wish ${on ? 'on' : 'off'}`, async () => (await checked()) === on);
  assert.equal(await storage('trade-print-receipt'), String(on));
}

// Puts the seeded item in the cart `lines` times and asks to settle;
// `beforeConfirm` answers whatever comes between the footer button and the
// payment dialog. Resolves once the order is in the database.
const cartLines = () => webdriver.run('return document.querySelectorAll(".quick-order-table tbody .cart-price").length');
const SEARCH_FIELD = "//input[@placeholder='输入产品名称/服务名称/条码']";

async function sell(beforeConfirm = async () => {}, lines = 1) {
  const before = orderCount();
  for (let n = (await cartLines()) + 1; n <= lines; n += 1) {
    // The field is typed into afresh each time, whatever the last search left.
    await clearField(SEARCH_FIELD);
    await type(SEARCH_FIELD, PRODUCT + '\uE007');
    await waitFor(`line ${n} in the cart`, async () => (await cartLines()) === n);
  }
  await waitFor('the preview applied', () =>
    webdriver.run('const b = document.querySelector(".trade-submit"); return !!b && !b.disabled'),
  );
  await clickWhen('开单并收款', `//button[${byClass('trade-submit')}]`);
  await beforeConfirm();
  // The dialog prices the sale once more as it opens.
  await waitFor('确认收款', () => present(modal('确认收款')));
  await waitFor('the preview applied', () =>
    webdriver.run('const b = document.querySelector(".trade-submit"); return !!b && !b.disabled'),
  );
  await clickWhen('确定 in 确认收款', button('确定', modal('确认收款')));
  await waitFor('订单提交成功', () => present(toast('订单提交成功')));
  await waitFor('the order in the database', () => orderCount() === before + 1);
  assert.equal(lastOrderLines(), lines);
  assert.equal(lastOrderProducts(), Array(lines).fill(PRODUCT).join(','));
}

// Waits until the print wish has had its chance, then checks nothing came
// out: no job taken by the queue and no file written.
async function assertNothingPrinted(before) {
  await sleep(NOTHING_PRINTED_WAIT_MS);
  assert.deepEqual(queueState(), before, 'no receipt printed');
}

// What the cashier saw when a step failed.
async function pageState() {
  try {
    const [url, text] = await Promise.all([
      webdriver.url(),
      webdriver.run(
        'return [...document.querySelectorAll(".arco-message, .arco-modal")].map((e) => e.innerText.trim()).join("\\n")',
      ),
    ]);
    return `${url}\n${text}`;
  } catch (error) {
    return String(error);
  }
}

const started = Date.now();
const step = (what) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)} s] ${what}`);

let failed = false;
try {
  children.push(await startStoreService(serverBinary, ['--db', db, '--demo'], SERVICE_PORT));
  seedProduct();
  // The built-in bundle only: no hot update from the network.
  const env = shellHome(home, {
    TOLVANE_DESKTOP_AUTO_UPDATE: '0',
    TOLVANE_SERVICE_ADDRESS: `http://127.0.0.1:${SERVICE_PORT}`,
  });
  delete env.TOLVANE_DESKTOP_UPDATE_BASE;
  children.push(startDriver(webdriver, env, (chunk) => (output += chunk)));
  await openShell(webdriver, shellBinary);

  await signIn();
  step('signed in');

  await checkScreensFit();
  step('every screen fits');

  // The queue, chosen in the printer settings from what the shell lists.
  await openPrinterSettings();
  await clickWhen('the local printer drop-down', `//*[${byClass('printer-select')}]`);
  await clickWhen(`the queue ${queue} in the list`, `//*[${byClass('arco-select-option')}][normalize-space()=${xpathLiteral(queue)}]`);
  await waitFor('the choice stored', async () => (await storage('local-printer-name')) === queue);
  step('queue chosen');

  // A sale with the print wish on prints its receipt.
  await openQuickOrder();
  await setPrintWish(true);
  await forgetRequests();
  const beforePrint = queueState();
  await sell(undefined, 2);
  await waitFor('已打印', () => present(toast('已打印')));
  await waitFor('the queue to take the receipt', () => jobCount() > beforePrint.jobs);
  const printed = await waitFor(
    'the receipt from the queue',
    () => {
      if (!queueIdle()) return null;
      const written = Object.entries(pdfs()).filter(([name, mtime]) => beforePrint.files[name] !== mtime);
      return written.length > 0 ? written.map(([name]) => name) : null;
    },
    30000,
  );
  assert.equal(jobCount(), beforePrint.jobs + 1, 'one job for one sale');
  assert.equal(printed.length, 1, `one receipt, got ${printed.join(', ')}`);
  const size = pageSizePoints(printed[0]);
  assert.ok(Math.abs(size.width - RECEIPT_WIDTH_PT) < 1, `receipt width ${size.width} pt, not 58 mm`);
  assert.ok(size.height > size.width, `a receipt longer than wide, got ${size.height} pt`);
  const tail = blankTailMm(printed[0]);
  assert.ok(tail <= MAX_BLANK_TAIL_MM, `a two-line receipt runs ${tail.toFixed(1)} mm past its content`);
  // The commit answer carries the order; a service that sends only its id
  // costs one request, never more.
  assert.ok((await detailRequests()) <= 1, 'the print asked for the order detail at most once');
  step(`printed: the paper runs ${tail.toFixed(1)} mm past the receipt's last row`);

  // The wish off: booked, nothing printed, no detail asked for.
  await setPrintWish(false);
  await forgetRequests();
  const afterPrint = queueState();
  await sell();
  await assertNothingPrinted(afterPrint);
  assert.equal(await detailRequests(), 0, 'no order detail requested with the wish off');
  step('wish off: not printed');

  // No local printer: the sale asks first; going on books without printing.
  await openPrinterSettings();
  const printerSelect = `//*[${byClass('printer-select')}]`;
  await waitFor('the chosen queue shown', () =>
    present(`${printerSelect}//*[normalize-space()=${xpathLiteral(queue)}]`),
  );
  // The clear button shows while the pointer is over the drop-down.
  await pointAt(printerSelect);
  await clickWhen('the drop-down clear button', `${printerSelect}//*[${byClass('arco-select-view-clear-btn')}]`);
  await waitFor('the choice cleared', async () => ((await storage('local-printer-name')) ?? '') === '');
  await openQuickOrder();
  await setPrintWish(true);
  await forgetRequests();
  await sell(async () => {
    const dialog = modal('未选择小票机');
    await waitFor('未选择小票机', () => present(dialog));
    assert.ok(
      await present(
        `${dialog}//*[normalize-space()='已勾选「打印小票」，但尚未设置本机打印机。请先去设置，还是继续收款但不打印？']`,
      ),
      'the question of the dialog',
    );
    assert.ok(await present(button('去设置', dialog)), 'the button 去设置');
    await clickWhen('继续收款但不打印', button('继续收款但不打印', dialog));
  });
  await assertNothingPrinted(afterPrint);
  assert.equal(await detailRequests(), 0, 'no order detail requested when going on without printing');
  step('no printer: not printed');
  console.log('shell-e2e-print: ok');
} catch (error) {
  failed = true;
  console.error(error);
  console.error('--- the page ---\n' + (await pageState()));
  console.error('--- driver and shell output ---\n' + output);
} finally {
  await webdriver.end();
  await stopAll(children);
  rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

// The receipt bitmap on a real canvas in chromium: its first row is the top
// of the paper, and the bars stand where the Code 39 patterns put them.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness/vite-harness.mjs';

// Dark and light runs as the layout meant them: the elements from the start
// position, cut at the paper's right edge, then white to the edge.
function expectedRuns({ elements, barStart, width }) {
  const runs = [];
  const push = (bar, w) => {
    if (w <= 0) return;
    const tail = runs[runs.length - 1];
    if (tail && tail.bar === bar) tail.width += w;
    else runs.push({ bar, width: w });
  };
  let x = barStart;
  for (const e of elements) {
    push(e.bar, Math.min(e.width, width - x));
    x += e.width;
    if (x >= width) break;
  }
  push(false, width - x);
  return runs;
}

export function receiptTests({ newPage }) {
  describe('receipt bitmap in chromium', () => {
    let harness;
    let page;
    after(async () => {
      await page?.context().close();
      await harness?.close();
    });

    async function render(receipt) {
      if (!harness) {
        harness = await startHarness();
        page = await newPage();
        await page.goto(harness.url('receipt.html'), { timeout: 60000 });
        await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 60000 });
      }
      return page.evaluate((s) => window.receiptHarness.render(s), receipt);
    }

    test('the first row of the bitmap is the top of the receipt', async () => {
      const info = await render({ orderNumber: '20261217001', lines: 3, qr: false });
      assert.equal(info.width, 438);
      const rows = await page.evaluate(() => window.receiptHarness.darkRows());
      // The heading's 24-pixel type starts 15 pixels down.
      assert.ok(rows[0] >= 10 && rows[0] <= 25, `first dark row ${rows[0]}`);
      assert.ok(rows.filter((y) => y < 40).length >= 12, 'heading pixels in the top rows');
      // The paper ends a few millimetres below the last dark row.
      const foot = info.height - 1 - rows.at(-1);
      assert.ok(foot >= 10 && foot <= 60, `last dark row ${rows.at(-1)} of ${info.height}`);
      assert.ok(info.bottom < info.height, 'the layout ends inside the estimated height');
    });

    for (const [what, orderNumber] of [
      ['an order number with letters, centred', '2026AB1217'],
      ['11 characters from the margin', '20261217001'],
      ['14 characters cut at the right edge', '20261217000123'],
    ]) {
      test(`barcode bars follow the pattern: ${what}`, async () => {
        const info = await render({ orderNumber, lines: 2, qr: true });
        assert.ok(info.barTop !== null);
        const y = Math.floor(info.barTop + info.barHeight / 2);
        const runs = await page.evaluate(([row, from]) => window.receiptHarness.rowRuns(row, from), [y, info.barStart]);
        assert.deepEqual(runs, expectedRuns(info));
        // Bars are solid from their top to their bottom row.
        for (const row of [Math.ceil(info.barTop), Math.floor(info.barTop + info.barHeight) - 1]) {
          const edge = await page.evaluate(([r, from]) => window.receiptHarness.rowRuns(r, from), [row, info.barStart]);
          assert.deepEqual(edge, expectedRuns(info), `row ${row}`);
        }
      });
    }
  });
}

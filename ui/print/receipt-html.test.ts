import { afterEach, describe, expect, test, vi } from 'vitest';
import { escapeHtml, printHtmlReceipt, receiptHtml, barcodeSvg } from './receipt-html';
import type { ReceiptContent } from './receipt-content';

const content = (over: Partial<ReceiptContent> = {}): ReceiptContent => ({
  heading: '店 <A&B>',
  infoLines: ['会员名："小明"', '创单时间：2026-12-17 10:00:00'],
  orderLines: [{ name: '<script>x</script>', number: 2, amount: '10.00' }],
  paymentLines: ['总计：10.00', '订单号：A1'],
  barcode: 'A1',
  qrCode: 'store-1',
  endnote: '谢谢 & 再见',
  ...over,
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('receipt HTML', () => {
  test.each([
    ['&', '&amp;'],
    ['<b>', '&lt;b&gt;'],
    ['"q"', '&quot;q&quot;'],
    ["it's", "it's"],
    [null, ''],
  ])('escapes %s', (raw, escaped) => {
    expect(escapeHtml(raw)).toBe(escaped);
  });

  test('every inserted value is escaped', () => {
    const html = receiptHtml(content(), '/qrcode?code=a&b="c"');
    expect(html).toContain('店 &lt;A&amp;B&gt;');
    expect(html).toContain('会员名：&quot;小明&quot;');
    expect(html).toContain('&lt;script&gt;x&lt;/script&gt;');
    expect(html).not.toContain('<script>');
    expect(html).toContain('谢谢 &amp; 再见');
    expect(html).toContain('src="/qrcode?code=a&amp;b=&quot;c&quot;" alt="店铺二维码"');
    expect(html).toMatch(/^<!doctype html><html lang="zh-CN"><head><meta charset="UTF-8"><title>小票<\/title>/);
  });

  test('sections appear only when the content has them', () => {
    const html = receiptHtml(content({ barcode: null, qrCode: null, endnote: '' }), null);
    expect(html).not.toContain('<svg');
    expect(html).not.toContain('<img');
    expect(html).not.toContain('class="endnote"');
  });

  test('the vector barcode uses narrow 1, wide 3 and bars 34 high', () => {
    // "*1*": 3 characters of 6 narrow + 3 wide + gap = 16 units each.
    const svg = barcodeSvg('1');
    expect(svg).toContain('viewBox="0 0 48 34"');
    // "*" starts with a narrow bar, then a wide space, then a narrow bar.
    expect(svg).toMatch(/^<svg[^>]*><rect x="0" y="0" width="1" height="34"\/><rect x="4" y="0" width="1"/);
  });
});

describe('printing from the invisible frame', () => {
  async function framed(html: string) {
    const done = printHtmlReceipt(html);
    const frame = document.querySelector('iframe')!;
    const print = vi.fn();
    const focus = vi.fn();
    Object.assign(frame.contentWindow!, { print, focus });
    return { done, frame, print, focus };
  }

  test('prints once after load and removes the frame a second later', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { done, frame, print, focus } = await framed(receiptHtml(content({ qrCode: null }), null));
    expect(frame.style.left).toBe('-9999px');
    expect(frame.style.position).toBe('fixed');
    await vi.advanceTimersByTimeAsync(0);
    await done;
    expect(print).toHaveBeenCalledTimes(1);
    expect(focus).toHaveBeenCalled();
    frame.dispatchEvent(new Event('load'));
    expect(print).toHaveBeenCalledTimes(1);
    expect(document.querySelector('iframe')).not.toBeNull();
    vi.advanceTimersByTime(1000);
    expect(document.querySelector('iframe')).toBeNull();
  });

  test('waits for a QR picture that is still loading, but not beyond 1500 ms', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { done, frame, print } = await framed(receiptHtml(content(), 'http://127.0.0.1:9/qrcode?code=x'));
    await vi.advanceTimersByTimeAsync(0);
    const img = frame.contentDocument!.querySelector('img')!;
    Object.defineProperty(img, 'complete', { value: false });
    frame.dispatchEvent(new Event('load'));
    await vi.advanceTimersByTimeAsync(1499);
    expect(print).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(print).toHaveBeenCalledTimes(1);
  });
});

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeService } from '@/core/testing/fake-service';
import { emptyOrderRecord, type OrderRecord } from '@/shared/order-record';
import { recordingCanvas } from './testing/recording-surface';

const env = vi.hoisted(() => ({ desktop: true }));
const ui = vi.hoisted(() => ({
  success: vi.fn(),
  warning: vi.fn(),
  error: vi.fn(),
  confirm: vi.fn(),
}));
vi.mock('@/core/desktop', async (importOriginal) => {
  const actual = await importOriginal<typeof import('@/core/desktop')>();
  return {
    ...actual,
    get isDesktop() {
      return env.desktop;
    },
  };
});
vi.mock('@arco-design/web-vue', () => ({
  Message: { success: ui.success, warning: ui.warning, error: ui.error },
  Modal: { confirm: ui.confirm },
}));
vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

const { printOrder } = await import('./print-order');
const { confirmPrinterBeforeTrade } = await import('./before-trade');
const { printPaper } = await import('./print-paper');
const { localPrinterName, wantPrint, mergePrintConfig } = await import('./print-config');

function order(): OrderRecord {
  return { ...emptyOrderRecord(), id: 7, order_number: '20261217001', pay_amount: '12.00' };
}

// The shell's side of the command bridge: records each call and answers it.
function fakeBridge(answer: (name: string, args: Record<string, unknown>) => unknown) {
  const calls: { name: string; args: Record<string, unknown> }[] = [];
  window.__tolvane__ = {
    invoke: async (name, args = {}) => {
      calls.push({ name, args });
      return answer(name, args);
    },
  };
  return calls;
}

// The dialog's buttons: `choice` true is "去设置", false "继续收款但不打印".
function answerDialog(choice: boolean) {
  ui.confirm.mockImplementation((options: { onOk: () => void; onCancel: () => void }) =>
    choice ? options.onOk() : options.onCancel(),
  );
}

beforeEach(() => {
  env.desktop = true;
  localStorage.clear();
  mergePrintConfig({ qrcode: false });
  wantPrint.value = true;
  localPrinterName.value = 'POS-58';
  const { canvas } = recordingCanvas();
  vi.spyOn(document, 'createElement').mockImplementation(((tag: string) =>
    tag === 'canvas' ? canvas : Document.prototype.createElement.call(document, tag)) as typeof document.createElement);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  ui.success.mockReset();
  ui.warning.mockReset();
  ui.error.mockReset();
  ui.confirm.mockReset();
  delete window.__tolvane__;
});

describe('printOrder on the desktop', () => {
  test('sends the bitmap with the stored printer name, asking the service nothing', async () => {
    const service = fakeService({});
    const calls = fakeBridge(() => ({ ok: true, message: '已发送到打印机' }));
    await printOrder(order());
    expect(service.calls).toEqual([]);
    expect(calls).toHaveLength(1);
    const { name, args } = calls[0];
    expect(name).toBe('print_receipt_silent');
    expect(args.printerName).toBe('POS-58');
    expect(args.width).toBe(438);
    expect((args.pixels as Uint8Array).length).toBe(438 * (args.height as number) * 4);
    expect(ui.success).toHaveBeenCalledWith('已打印');
  });

  test.each([
    ['the shell answers not ok', () => ({ ok: false, message: '打开打印机失败：拒绝访问' }), '打印失败：打开打印机失败：拒绝访问'],
    ['the command fails with a text', () => Promise.reject('桌面命令执行失败：x'), '桌面命令执行失败：x'],
    ['the command fails without a text', () => Promise.reject(new Error('')), '打印失败'],
  ])('%s', async (_what, answer, toast) => {
    fakeBridge(answer);
    await printOrder(order());
    expect(ui.error).toHaveBeenCalledWith(toast);
    expect(ui.success).not.toHaveBeenCalled();
  });

  test('without a printer name it warns and calls no command', async () => {
    localPrinterName.value = '   ';
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printOrder(order());
    expect(ui.warning).toHaveBeenCalledWith('未设置本机打印机，请在「设置 → 打印设置」中选择小票机');
    expect(calls).toEqual([]);
  });

  test('cloud mode still prints locally', async () => {
    mergePrintConfig({ print_mode: 'cloud', printer_id: 3 });
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printOrder(order());
    expect(calls.map((c) => c.name)).toEqual(['print_receipt_silent']);
  });
});

describe('printPaper (stock vouchers)', () => {
  const paper = {
    heading: '入库单',
    infoLines: ['单据号：RK1'],
    orderLines: [{ name: '洗发水', number: 2, amount: '25.00' }],
    paymentLines: ['合计金额：¥25.00'],
    barcode: null,
    qrCode: null,
    endnote: '本单据由Tolvane自动生成。',
  };

  test('the desktop window prints the receipt bitmap on the chosen printer', async () => {
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printPaper(paper, '<p>不用</p>');
    expect(calls.map((c) => [c.name, c.args.printerName, c.args.width])).toEqual([['print_receipt_silent', 'POS-58', 438]]);
    expect(document.querySelector('iframe')).toBeNull();
  });

  test('a browser gets the document in a frame that goes half a second after the dialog', async () => {
    env.desktop = false;
    vi.useFakeTimers();
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printPaper(paper, '<!doctype html><h1>入库单</h1>');
    const frame = document.querySelector('iframe');
    expect(frame?.getAttribute('srcdoc')).toContain('<h1>入库单</h1>');
    frame?.dispatchEvent(new Event('load'));
    await vi.advanceTimersByTimeAsync(499);
    expect(document.querySelector('iframe')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(document.querySelector('iframe')).toBeNull();
    expect(calls).toEqual([]);
    vi.useRealTimers();
  });
});

describe('confirmPrinterBeforeTrade', () => {
  test.each([
    ['outside the shell', { desktop: false, wish: true, printer: '' }, 'print'],
    ['with the wish off', { desktop: true, wish: false, printer: '' }, 'no-print'],
    ['with a printer chosen', { desktop: true, wish: true, printer: 'POS-58' }, 'print'],
  ])('%s the sale goes on without a question', async (_what, state, decision) => {
    env.desktop = state.desktop;
    wantPrint.value = state.wish;
    localPrinterName.value = state.printer;
    expect(await confirmPrinterBeforeTrade()).toBe(decision);
    expect(ui.confirm).not.toHaveBeenCalled();
  });

  test('asks when the wish is on and no printer is chosen; going on means this sale does not print', async () => {
    localPrinterName.value = ' ';
    answerDialog(false);
    expect(await confirmPrinterBeforeTrade()).toBe('no-print');
    expect(ui.confirm).toHaveBeenCalledWith(
      expect.objectContaining({
        title: '未选择小票机',
        content: '已勾选「打印小票」，但尚未设置本机打印机。请先去设置，还是继续收款但不打印？',
        okText: '去设置',
        cancelText: '继续收款但不打印',
      }),
    );
  });

  test('"去设置" opens the printer settings and stops the sale', async () => {
    localPrinterName.value = '';
    answerDialog(true);
    const openSettings = vi.fn();
    expect(await confirmPrinterBeforeTrade(openSettings)).toBe('stop');
    expect(openSettings).toHaveBeenCalledTimes(1);
  });
});

describe('printOrder in a browser', () => {
  test('prints the HTML receipt and says so at once', async () => {
    env.desktop = false;
    // happy-dom's frames have no print dialog to open.
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printOrder(order());
    expect(ui.success).toHaveBeenCalledWith('已调起打印，请在弹窗中选择打印机');
    expect(calls).toEqual([]);
    expect(document.querySelector('iframe')?.getAttribute('srcdoc')).toContain('20261217001');
  });
});

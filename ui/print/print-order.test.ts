import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeService, ok } from '@/core/testing/fake-service';
import { emptyOrderRecord, type OrderRecord } from '@/order/types';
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

const { confirmPrinterBeforeTrade, printByOrderId, printOrder } = await import('./print-order');
const { localPrinterName, wantPrint, mergePrintConfig } = await import('./print-config');

const DETAIL = 'POST /api/store/order/detail';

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

describe('printByOrderId', () => {
  test('fetches the detail and sends the bitmap with the stored printer name', async () => {
    const service = fakeService({ [DETAIL]: () => ok(order()) });
    const calls = fakeBridge(() => ({ ok: true, message: '已发送到打印机' }));
    await printByOrderId(7);
    expect(service.calls.map((c) => c.body)).toEqual([{ id: 7 }]);
    expect(calls).toHaveLength(1);
    const { name, args } = calls[0];
    expect(name).toBe('print_receipt_silent');
    expect(args.printerName).toBe('POS-58');
    expect(args.width).toBe(438);
    expect((args.pixels as Uint8Array).length).toBe(438 * (args.height as number) * 4);
    expect(args.heightMm).toBe(Math.ceil((args.height as number) / ((96 / 25.4) * 2)) + 4);
    expect(ui.success).toHaveBeenCalledWith('已打印');
  });

  test.each([
    ['the shell answers not ok', () => ({ ok: false, message: '打开打印机失败：拒绝访问' }), '打印失败：打开打印机失败：拒绝访问'],
    ['the command fails with a text', () => Promise.reject('桌面命令执行失败：x'), '桌面命令执行失败：x'],
    ['the command fails without a text', () => Promise.reject(new Error('')), '打印失败'],
  ])('%s', async (_what, answer, toast) => {
    fakeService({ [DETAIL]: () => ok(order()) });
    fakeBridge(answer);
    await printByOrderId(7);
    expect(ui.error).toHaveBeenCalledWith(toast);
    expect(ui.success).not.toHaveBeenCalled();
  });

  test.each([undefined, 0, -3])('order id %s: warned and nothing requested', async (id) => {
    const service = fakeService({});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await printByOrderId(id);
    expect(ui.warning).toHaveBeenCalledWith('未获取到订单号，打印已跳过（请确认后端已更新并部署）');
    expect(warn).toHaveBeenCalledWith('[print-after-trade] 后端未返回 order_id，打印跳过');
    expect(service.calls).toEqual([]);
  });

  test('a detail without data skips the print', async () => {
    fakeService({ [DETAIL]: () => ok(null) });
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printByOrderId(7);
    expect(ui.warning).toHaveBeenCalledWith('订单详情获取失败，打印已跳过');
    expect(calls).toEqual([]);
  });

  test('a failed detail request shows its message', async () => {
    fakeService({ [DETAIL]: () => ({ envelope: { code: 500, msg: '订单不存在', data: null } }) });
    await printByOrderId(7);
    expect(ui.error).toHaveBeenCalledWith('订单不存在');
  });

  test('without a printer name the desktop path warns and calls no command', async () => {
    localPrinterName.value = '   ';
    fakeService({ [DETAIL]: () => ok(order()) });
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printByOrderId(7);
    expect(ui.warning).toHaveBeenCalledWith('未设置本机打印机，请在「设置 → 打印设置」中选择小票机');
    expect(calls).toEqual([]);
  });

  test('cloud mode still prints locally', async () => {
    mergePrintConfig({ print_mode: 'cloud', printer_id: 3 });
    fakeService({ [DETAIL]: () => ok(order()) });
    const calls = fakeBridge(() => ({ ok: true, message: '' }));
    await printByOrderId(7);
    expect(calls.map((c) => c.name)).toEqual(['print_receipt_silent']);
  });
});

describe('confirmPrinterBeforeTrade', () => {
  test.each([
    ['outside the shell', { desktop: false, wish: true, printer: '' }],
    ['with the wish off', { desktop: true, wish: false, printer: '' }],
    ['with a printer chosen', { desktop: true, wish: true, printer: 'POS-58' }],
  ])('%s the sale goes on without a question', async (_what, state) => {
    env.desktop = state.desktop;
    wantPrint.value = state.wish;
    localPrinterName.value = state.printer;
    expect(await confirmPrinterBeforeTrade()).toBe(true);
    expect(ui.confirm).not.toHaveBeenCalled();
  });

  test('asks when the wish is on and no printer is chosen', async () => {
    localPrinterName.value = ' ';
    answerDialog(false);
    await confirmPrinterBeforeTrade();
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
    expect(await confirmPrinterBeforeTrade(openSettings)).toBe(false);
    expect(openSettings).toHaveBeenCalledTimes(1);
  });

  test('"继续收款但不打印" skips exactly the next print', async () => {
    localPrinterName.value = '';
    answerDialog(false);
    expect(await confirmPrinterBeforeTrade()).toBe(true);
    const service = fakeService({ [DETAIL]: () => ok(order()) });
    await printByOrderId(7);
    expect(service.calls).toEqual([]);
    expect(ui.warning).not.toHaveBeenCalled();
    // The next sale prints again (and, still without a printer, says so).
    await printByOrderId(8);
    expect(service.calls).toHaveLength(1);
    expect(ui.warning).toHaveBeenCalledWith('未设置本机打印机，请在「设置 → 打印设置」中选择小票机');
  });

  test('a new check clears a skip left over from an unfinished sale', async () => {
    localPrinterName.value = '';
    answerDialog(false);
    await confirmPrinterBeforeTrade();
    localPrinterName.value = 'POS-58';
    await confirmPrinterBeforeTrade();
    const service = fakeService({ [DETAIL]: () => ok(order()) });
    fakeBridge(() => ({ ok: true, message: '' }));
    await printByOrderId(7);
    expect(service.calls).toHaveLength(1);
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

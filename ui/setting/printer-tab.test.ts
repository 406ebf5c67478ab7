import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { nextTick } from 'vue';
import { fakeService, ok, type FakeHandler } from '@/core/testing/fake-service';

// The tab runs as inside the desktop shell: the command bridge exists before
// the desktop check is made at load.
const shell = vi.hoisted(() => {
  const invoke = vi.fn();
  (window as unknown as { __tolvane__: unknown }).__tolvane__ = { invoke };
  return { invoke };
});

import PrinterTab from './tabs/PrinterTab.vue';
import CloudPrinterDialog from './components/CloudPrinterDialog.vue';
import { localPrinterName, readPrintConfig, DEFAULT_PRINT_CONFIG } from '@/print';

let wrapper: VueWrapper | null = null;

beforeEach(() => {
  localStorage.clear();
  localPrinterName.value = '';
  shell.invoke.mockReset();
  shell.invoke.mockResolvedValue(['前台小票机', '后厨打印机']);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.querySelectorAll('.arco-message').forEach((m) => m.remove());
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function service(config: Record<string, unknown>, extra: Record<string, FakeHandler> = {}) {
  return fakeService({
    'POST /api/store/setting/printer/config': () => ok(config),
    'POST /api/store/setting/printer/config-form': () => ok(null),
    ...extra,
  });
}

async function openTab() {
  wrapper = mount(PrinterTab, { attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const messages = () => [...document.querySelectorAll('.arco-message')].map((m) => m.textContent?.trim());
const buttonNamed = (text: string, scope: ParentNode = document) =>
  [...scope.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLElement;
const itemLabelled = (label: string) =>
  [...document.querySelectorAll('.arco-form-item')].find(
    (el) => el.querySelector('.arco-form-item-label')?.textContent?.trim() === label,
  ) as HTMLElement;
async function type(input: HTMLInputElement, value: string) {
  input.value = value;
  input.dispatchEvent(new Event('input'));
  await nextTick();
}

describe('printer settings tab', () => {
  it('fills the form from the service, lays it over the cache and lists the local printers', async () => {
    localStorage.setItem('print-config', JSON.stringify({ name: '旧店名', store_address: '旧地址' }));
    service({ print_mode: 'cloud', name: '新店名', printer_id: 7, status: 2, member_mobile: false, store_address: '中山路 1 号' });
    await openTab();
    expect(document.body.textContent).toContain('云打印：通过SN码绑定的云打印机打印，需在下方设置打印机');
    expect(document.body.textContent).toContain('已设置打印机');
    expect(itemLabelled('打印机状态').textContent).toContain('异常');
    expect((itemLabelled('店铺名称').querySelector('input') as HTMLInputElement).value).toBe('新店名');
    const cached = readPrintConfig();
    expect(cached).toMatchObject({ print_mode: 'cloud', name: '新店名', printer_id: 7, member_mobile: false });
    // Fields the form does not edit stay as the cache had them.
    expect(cached.store_address).toBe('旧地址');
    expect(shell.invoke).toHaveBeenCalledWith('list_printers', {});
  });

  it.each([
    [{}, 'local', '本地打印：请在下方选择要使用的小票机。'],
    [{ print_mode: '' }, 'local', '本地打印：请在下方选择要使用的小票机。'],
    [{ print_mode: 'cloud', printer_id: 0 }, 'cloud', '未设置打印机'],
  ])('answer %j opens in %s mode', async (config, mode, text) => {
    service(config);
    await openTab();
    expect(document.querySelector('.arco-radio-checked')?.textContent?.trim()).toBe(mode === 'local' ? '本地打印机' : '云打印机');
    expect(document.body.textContent).toContain(text);
    expect(Boolean(itemLabelled('本机打印机'))).toBe(mode === 'local');
  });

  it.each([
    [0, '离线'],
    [1, '正常'],
    [2, '异常'],
    [9, '未知'],
  ])('a bound printer with status %d reads %s', async (status, text) => {
    service({ print_mode: 'cloud', printer_id: 1, status });
    await openTab();
    expect(itemLabelled('打印机状态').querySelector('.arco-tag')?.textContent?.trim()).toBe(text);
  });

  it('refuses to save the cloud mode without a printer and sends nothing', async () => {
    const svc = service({ print_mode: 'cloud', printer_id: 0 });
    await openTab();
    buttonNamed('保存设置').click();
    await flushPromises();
    expect(messages()).toContain('云打印需要先设置打印机，或切换为本地打印机');
    expect(svc.paths()).toEqual(['POST /api/store/setting/printer/config']);
  });

  it('saves all thirteen fields and updates the cache; a refused save says so', async () => {
    let refuse = false;
    const svc = service({ name: '店' }, {
      'POST /api/store/setting/printer/config-form': () => (refuse ? { envelope: { code: 500, msg: '服务出错', data: null } } : ok(null)),
    });
    await openTab();
    await type(itemLabelled('店铺名称').querySelector('input')!, '端到端小店');
    (itemLabelled('订单条码').querySelector('.arco-switch') as HTMLElement).click();
    await nextTick();
    buttonNamed('保存设置').click();
    await flushPromises();
    const sent = svc.calls.at(-1)!;
    expect(sent.path).toBe('/api/store/setting/printer/config-form');
    expect(sent.body).toEqual({ ...DEFAULT_PRINT_CONFIG, name: '端到端小店', barcode: false });
    expect(messages()).toContain('保存成功');
    expect(readPrintConfig()).toMatchObject({ name: '端到端小店', barcode: false });

    refuse = true;
    await type(itemLabelled('店铺名称').querySelector('input')!, '不会保存');
    buttonNamed('保存设置').click();
    await flushPromises();
    expect(messages()).toContain('保存失败');
    expect(readPrintConfig().name).toBe('端到端小店');
  });

  it('the printer dialog wants both fields, then binds and takes the new printer without undoing edits', async () => {
    let bound = false;
    const svc = service({}, {
      'POST /api/store/setting/printer/config': () => ok(bound ? { print_mode: 'local', name: '存档店名', printer_id: 3, status: 1 } : { print_mode: 'cloud' }),
      'POST /api/store/setting/printer/detail': () => ok({ name: '', sn: '' }),
      'POST /api/store/setting/printer/form': () => {
        bound = true;
        return ok(null);
      },
    });
    await openTab();
    await type(itemLabelled('店铺名称').querySelector('input')!, '未保存的店名');
    buttonNamed('设置打印机').click();
    await flushPromises();
    const modal = document.querySelector('.arco-modal') as HTMLElement;
    expect(modal.querySelector('.arco-modal-title')?.textContent).toContain('设置打印机');
    await type(modal.querySelector('input[placeholder="自定义名称"]')!, '前台云打印');
    buttonNamed('确定', modal).click();
    await flushPromises();
    expect(messages()).toContain('请填写完整信息');
    expect(svc.paths()).not.toContain('POST /api/store/setting/printer/form');

    await type(modal.querySelector('input[placeholder="请输入SN码"]')!, 'SN-0001');
    buttonNamed('确定', modal).click();
    await flushPromises();
    expect(svc.calls.find((c) => c.path.endsWith('/printer/form'))!.body).toEqual({ name: '前台云打印', sn: 'SN-0001' });
    expect(messages()).toContain('保存成功');
    expect(wrapper!.findComponent(CloudPrinterDialog).props('visible')).toBe(false);
    expect(svc.paths().filter((p) => p.endsWith('/printer/config'))).toHaveLength(2);
    expect(document.body.textContent).toContain('已设置打印机');
    expect(itemLabelled('打印机状态').textContent).toContain('正常');
    expect(document.querySelector('.arco-radio-checked')?.textContent?.trim()).toBe('云打印机');
    expect((itemLabelled('店铺名称').querySelector('input') as HTMLInputElement).value).toBe('未保存的店名');
    expect(readPrintConfig()).toMatchObject({ print_mode: 'cloud', printer_id: 3, status: 1 });
  });

  it('a failing printer list logs and toasts', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    shell.invoke.mockRejectedValue(new Error('spooler down'));
    service({});
    await openTab();
    expect(error).toHaveBeenCalledWith('[printer-setting] 读取本机打印机列表失败', expect.any(Error));
    expect(messages()).toContain('读取本机打印机列表失败');
  });

  it('choosing a local printer stores it at once, without saving', async () => {
    const svc = service({});
    await openTab();
    (itemLabelled('本机打印机').querySelector('.arco-select-view') as HTMLElement).click();
    await flushPromises();
    const option = [...document.querySelectorAll('.arco-select-option')].find((o) => o.textContent?.trim() === '后厨打印机');
    (option as HTMLElement).click();
    await flushPromises();
    expect(localStorage.getItem('local-printer-name')).toBe('后厨打印机');
    expect(svc.paths()).toEqual(['POST /api/store/setting/printer/config']);
  });
});

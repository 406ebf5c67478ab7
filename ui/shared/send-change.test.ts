import { afterEach, describe, expect, it, vi } from 'vitest';
import { Message } from '@arco-design/web-vue';
import { useSendChange } from './send-change';

afterEach(() => vi.restoreAllMocks());

describe('a change sent from a dialog', () => {
  it.each([
    ['went through with the default text', () => Promise.resolve({ message: '' }), undefined, true, '操作成功'],
    ['went through with the text of its answer', () => Promise.resolve({ message: '已派发 3 张' }), (a: { message: string }) => a.message, true, '已派发 3 张'],
    ['failed: no toast', () => Promise.reject(new Error('网络繁忙')), '保存成功', false, null],
  ])('%s', async (_name, call, text, through, toast) => {
    const success = vi.spyOn(Message, 'success').mockImplementation((() => undefined) as never);
    const { busy, send } = useSendChange();
    const sent = send(call, text);
    expect(busy.value).toBe(true);
    expect(await sent).toBe(through);
    expect(busy.value).toBe(false);
    expect(success.mock.calls[0]?.[0] ?? null).toBe(toast);
  });
});

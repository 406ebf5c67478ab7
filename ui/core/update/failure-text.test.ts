import { describe, expect, test, vi } from 'vitest';
import { failureText } from './storage';

describe('update failures shown to the user', () => {
  test.each([
    ['下载更新清单失败：Could not resolve host: updates.example', '下载更新清单失败：无法解析服务器地址，请检查网络连接'],
    ['下载更新包失败：Failed to connect to 127.0.0.1 port 9 after 0 ms', '下载更新包失败：无法连接到更新服务器，请检查网络连接'],
    [new Error('Timeout was reached'), '连接超时，请稍后重试'],
    ['校验更新包失败：摘要不一致', '校验更新包失败：摘要不一致'],
    ['没有可用的更新', '没有可用的更新'],
    ['weird', '操作失败，请稍后重试'],
  ])('%s reads %s', (error, text) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(failureText(error)).toBe(text);
  });
});

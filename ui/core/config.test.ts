import { afterEach, describe, expect, it, vi } from 'vitest';

// The desktop page's store service: the shell's setting when it gives a
// usable address, else the local service.
const shell = vi.hoisted(() => ({ info: vi.fn() }));
vi.mock('./desktop', () => ({ isDesktop: true, desktopInfo: shell.info }));

import { apiBase, loadDesktopServiceAddress } from './config';

afterEach(() => {
  shell.info.mockReset();
});

describe('desktop service address', () => {
  it.each([
    ['a counter pointed at a shared service', { service_address: 'https://store.example.com/' }, 'https://store.example.com'],
    ['the default local service', { service_address: 'http://127.0.0.1:8787' }, 'http://127.0.0.1:8787'],
    ['an older shell without the setting', { app_version: '1.0.6' }, 'http://127.0.0.1:8787'],
    ['a setting that is no address', { service_address: 'store.example.com' }, 'http://127.0.0.1:8787'],
  ])('%s', async (_label, info, expected) => {
    shell.info.mockResolvedValue(info);
    await loadDesktopServiceAddress();
    expect(apiBase()).toBe(expected);
  });

  it('keeps the local service when the shell cannot answer', async () => {
    shell.info.mockResolvedValue({ service_address: 'http://10.0.0.5:8787' });
    await loadDesktopServiceAddress();
    shell.info.mockRejectedValue(new Error('桌面端命令通道不可用'));
    await loadDesktopServiceAddress();
    expect(apiBase()).toBe('http://127.0.0.1:8787');
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadQrImage, qrImageUrl } from './qr-image';

// An image whose outcome the test decides (or never decides).
class ControlledImage {
  static last: ControlledImage;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  crossOrigin = '';
  src = '';
  constructor() {
    ControlledImage.last = this;
  }
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe('qrImageUrl', () => {
  it.each([
    [true, 'http://127.0.0.1:8787/qrcode?code=tolvane%3A%2F%2Fstore%2F1'],
    [false, `${window.location.origin}/qrcode?code=tolvane%3A%2F%2Fstore%2F1`],
  ])('desktop %s → %s', (desktop, url) => {
    vi.stubEnv('VITE_API_BASE', 'http://127.0.0.1:8787');
    expect(qrImageUrl('tolvane://store/1', desktop)).toBe(url);
  });
});

describe('loadQrImage', () => {
  it.each([
    ['loaded', (img: ControlledImage) => img.onload?.(), true],
    ['failed', (img: ControlledImage) => img.onerror?.(), false],
  ])('answers the picture only when it %s', async (_label, settle, loaded) => {
    vi.stubGlobal('Image', ControlledImage);
    const pending = loadQrImage('http://x/qrcode?code=a');
    expect(ControlledImage.last.crossOrigin).toBe('anonymous');
    settle(ControlledImage.last);
    expect((await pending) !== null).toBe(loaded);
  });

  it('gives up on a picture that never arrives', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('Image', ControlledImage);
    const pending = loadQrImage('http://x/qrcode?code=a', 3000);
    vi.advanceTimersByTime(2999);
    let settled = false;
    void pending.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    vi.advanceTimersByTime(1);
    expect(await pending).toBeNull();
    expect(ControlledImage.last.onload).toBeNull();
  });
});

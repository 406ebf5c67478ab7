import { afterEach, describe, expect, test, vi } from 'vitest';
import { fakeService, fail, ok } from '@/core/testing/fake-service';
import { cameraFailureText, NO_CAMERA_TEXT, openCamera, uploadPhotoBatch } from './remark-photos';
import { checkWalkIn } from './member-entry';

const messages = vi.hoisted(() => ({ warning: vi.fn(), error: vi.fn(), success: vi.fn(), close: vi.fn() }));
vi.mock('@arco-design/web-vue', () => ({
  Message: {
    warning: messages.warning,
    error: messages.error,
    success: messages.success,
    loading: () => ({ close: messages.close }),
  },
}));
vi.mock('@/core/http/feedback', () => ({ toastError: vi.fn(), showSessionExpired: vi.fn() }));

const image = (name: string) => new File(['x'], name, { type: 'image/png' });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.clearAllMocks();
});

describe('remark photo upload', () => {
  test('ten chosen with none present: the first nine go up one after another', async () => {
    let open = 0;
    let most = 0;
    let n = 0;
    const service = fakeService({
      'POST /api/store/upload': async () => {
        open += 1;
        most = Math.max(most, open);
        await new Promise((r) => setTimeout(r, 1));
        open -= 1;
        n += 1;
        return ok(`/uploads/${n}.png`);
      },
    });
    const files = Array.from({ length: 10 }, (_, i) => image(`p${i}.png`));
    const added = await uploadPhotoBatch(files, 0);
    expect(added).toHaveLength(9);
    expect(service.calls).toHaveLength(9);
    expect(most).toBe(1);
    expect(messages.success).toHaveBeenCalledWith('已上传 9 张图片');
    expect(messages.close).toHaveBeenCalled();
  });

  test.each([
    ['nine present', [image('a.png')], 9, '最多上传 9 张图片'],
    ['only non-image files', [new File(['x'], 'a.txt', { type: 'text/plain' })], 0, '请选择图片文件'],
  ])('%s: warning and no request', async (_n, files, present, warning) => {
    const service = fakeService({});
    expect(await uploadPhotoBatch(files, present)).toEqual([]);
    expect(messages.warning).toHaveBeenCalledWith(warning);
    expect(service.calls).toHaveLength(0);
  });

  test('one failed upload adds nothing of the batch', async () => {
    let n = 0;
    fakeService({ 'POST /api/store/upload': () => (++n === 2 ? fail(500, 'disk full') : ok(`/uploads/${n}.png`)) });
    expect(await uploadPhotoBatch([image('a.png'), image('b.png'), image('c.png')], 3)).toEqual([]);
    expect(messages.error).toHaveBeenCalledWith('图片上传失败，请重试');
    expect(messages.close).toHaveBeenCalled();
  });
});

describe('walk-in entry', () => {
  test.each([
    ['  张三 ', ' 13800000000 ', { ok: true, name: '张三', mobile: '13800000000' }],
    ['   ', '', { ok: true, name: '', mobile: '-' }],
    ['李四', '12345', { ok: false }],
    ['李四', '23800000000', { ok: false }],
  ])('%j / %j', (name, mobile, expected) => {
    expect(checkWalkIn(name, mobile)).toEqual(expected);
  });
});

describe('camera', () => {
  test('without camera access the request fails with the message that points to 选择图片', async () => {
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: undefined });
    const failure = await openCamera().catch((e: unknown) => e);
    expect((failure as Error).message).toBe(NO_CAMERA_TEXT);
    expect(cameraFailureText(failure)).toBe(`无法打开摄像头：${NO_CAMERA_TEXT}。可点“取消”后改用「选择图片」上传。`);
    expect(cameraFailureText({})).toBe('无法打开摄像头：未知错误。可点“取消”后改用「选择图片」上传。');
  });

  test('asks for video only, preferring the rear camera', async () => {
    const getUserMedia = vi.fn(async () => ({}) as MediaStream);
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { getUserMedia } });
    await openCamera();
    expect(getUserMedia).toHaveBeenCalledWith({ video: { facingMode: { ideal: 'environment' } }, audio: false });
  });
});

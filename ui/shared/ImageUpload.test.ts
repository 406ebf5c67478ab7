import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { defineComponent, ref } from 'vue';
import { fakeService, ok } from '@/core/testing/fake-service';
import ImageUpload from './ImageUpload.vue';
import { exceedsLimit, uploadFile } from './image-upload';

// Records how the client asked for compression, and answers with a small blob.
const compressorCalls = vi.hoisted(() => [] as { size: number; options: Record<string, unknown> }[]);
vi.mock('compressorjs', () => ({
  default: class {
    constructor(file: File, options: { success: (b: Blob) => void } & Record<string, unknown>) {
      compressorCalls.push({ size: file.size, options });
      options.success(new Blob([new Uint8Array(1000)], { type: 'image/jpeg' }));
    }
  },
}));

const KB = 1024;
const fileOf = (name: string, type: string, size: number) => new File([new Uint8Array(size)], name, { type });
const messages = () => [...document.querySelectorAll('.arco-message')].map((m) => m.textContent?.trim());

beforeEach(() => {
  compressorCalls.length = 0;
  localStorage.clear();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('upload limit', () => {
  it.each([
    [0, 1, 0, false],
    [50, 3, 0, false],
    [0, 1, 1, false],
    [1, 1, 1, true],
    [2, 2, 5, false],
    [4, 2, 5, true],
  ])('%d held, %d added, limit %d: exceeds %s', (current, adding, limit, exceeds) => {
    expect(exceedsLimit(current, adding, limit)).toBe(exceeds);
  });
});

describe('uploading a file', () => {
  it.each([
    ['a large picture is compressed toward 1500 KB', fileOf('big.png', 'image/png', 3000 * KB), true, 1000],
    ['a picture under the target goes as it is', fileOf('small.jpg', 'image/jpeg', 800 * KB), false, 800 * KB],
    ['a large non-image goes as it is', fileOf('doc.pdf', 'application/pdf', 3000 * KB), false, 3000 * KB],
  ])('%s', async (_label, file, compressed, sentSize) => {
    const svc = fakeService({ 'POST /api/store/upload': () => ok('/uploads/1/x.jpg') });
    const address = await uploadFile(file);
    expect(address).toBe('/uploads/1/x.jpg');
    expect(compressorCalls.length).toBe(compressed ? 1 : 0);
    if (compressed) {
      expect(compressorCalls[0].options.convertSize).toBe(1500 * KB);
      expect(compressorCalls[0].options.quality).toBeCloseTo(0.5, 2);
    }
    const form = svc.calls[0].body as FormData;
    const sent = form.get('file') as File;
    expect(sent.size).toBe(sentSize);
    // The test DOM names appended blobs "blob"; a browser keeps the name given.
    if (!compressed) expect(sent.name).toBe(file.name);
  });

  it('shows "上传中..." until the answer comes', async () => {
    let answer: (v: unknown) => void = () => {};
    fakeService({ 'POST /api/store/upload': () => new Promise((r) => (answer = () => r(ok('/u/a.png')))) });
    const done = uploadFile(fileOf('a.png', 'image/png', 10));
    await flushPromises();
    expect(messages()).toContain('上传中...');
    answer(null);
    await done;
  });
});

describe('image upload field', () => {
  function mountField(initial: string[], limit: number) {
    const list = ref(initial);
    const Host = defineComponent({
      components: { ImageUpload },
      setup: () => ({ list, limit }),
      template: `<ImageUpload v-model="list" :limit="limit" />`,
    });
    return { wrapper: mount(Host, { attachTo: document.body }), list };
  }

  async function choose(wrapper: ReturnType<typeof mount>, files: File[]) {
    const input = wrapper.find('input[type="file"]').element as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    input.dispatchEvent(new Event('change'));
    await flushPromises();
    await flushPromises();
  }

  it('appends each stored address and shows addresses beginning with "/" under the file host', async () => {
    let n = 0;
    fakeService({ 'POST /api/store/upload': () => ok(`/uploads/1/p${++n}.png`) });
    const { wrapper, list } = mountField(['https://cdn.example/x.png'], 0);
    await choose(wrapper, [fileOf('a.png', 'image/png', 10), fileOf('b.png', 'image/png', 10)]);
    expect(list.value).toEqual(['https://cdn.example/x.png', '/uploads/1/p1.png', '/uploads/1/p2.png']);
    const srcs = wrapper.findAll('img').map((i) => i.attributes('src'));
    expect(srcs).toEqual(['https://cdn.example/x.png', `${window.location.origin}/uploads/1/p1.png`, `${window.location.origin}/uploads/1/p2.png`]);
    wrapper.unmount();
  });

  it('refuses files beyond its limit with "超出文件数量限制"', async () => {
    const svc = fakeService({ 'POST /api/store/upload': () => ok('/uploads/1/p.png') });
    const { wrapper, list } = mountField(['/uploads/1/a.png'], 2);
    await choose(wrapper, [fileOf('b.png', 'image/png', 10), fileOf('c.png', 'image/png', 10)]);
    expect(list.value).toEqual(['/uploads/1/a.png', '/uploads/1/p.png']);
    expect(svc.calls).toHaveLength(1);
    expect(messages()).toContain('超出文件数量限制');
    wrapper.unmount();
  });

  it('a failed upload leaves the list as it was', async () => {
    fakeService({ 'POST /api/store/upload': () => ({ envelope: { code: 422, msg: '文件过大', data: null } }) });
    const { wrapper, list } = mountField([], 0);
    await choose(wrapper, [fileOf('a.png', 'image/png', 10)]);
    expect(list.value).toEqual([]);
    // The client's error toast loads its service on first use.
    await vi.waitFor(() => expect(messages()).toContain('文件过大'), { timeout: 20000 });
    wrapper.unmount();
  });
});

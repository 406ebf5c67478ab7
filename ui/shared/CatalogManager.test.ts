import { describe, expect, it, vi } from 'vitest';
import { flushPromises } from '@vue/test-utils';
import { Message } from '@arco-design/web-vue';
import { mountPerTest } from '@/core/testing/mount-per-test';
import type { CatalogConfig, CatalogRow } from './catalog';
import CatalogManager from './CatalogManager.vue';

const { signedIn } = mountPerTest();

const ROWS: CatalogRow[] = [{ id: 7, name: '店长', sort: 2 }];

function catalog(withSort: boolean) {
  return {
    title: '管理名录',
    createText: '创建',
    nameLabel: '名称',
    namePlaceholder: '请输入名称',
    nameMessage: '请输入名称',
    addTitle: '添加名称',
    editTitle: '编辑名称',
    withSort,
    list: vi.fn(() => Promise.resolve({ code: 0, msg: '', data: ROWS })),
    save: vi.fn(() => Promise.resolve(null)),
    destroy: vi.fn(() => Promise.resolve(null)),
  } satisfies CatalogConfig;
}

const button = (text: string) =>
  [...document.querySelectorAll('button, .arco-link')].find((b) => b.textContent?.trim() === text) as HTMLElement;

async function mountOpen(withSort: boolean) {
  vi.spyOn(Message, 'success').mockImplementation((() => undefined) as never);
  const config = catalog(withSort);
  // Shown already open, as a dialog loaded on its first opening is.
  signedIn(CatalogManager, [], { visible: true, catalog: config });
  await flushPromises();
  return config;
}

describe('catalogue manager', () => {
  it.each([
    ['a new row of a catalogue with ordering', true, '创建', { name: '收银', sort: null }],
    ['a new row of a catalogue of names', false, '创建', { name: '收银' }],
    ['a renamed row', false, '编辑', { id: 7, name: '收银' }],
  ])('saves %s and lists the rows again', async (_name, withSort, action, body) => {
    const config = await mountOpen(withSort);
    expect(document.querySelector('tbody')?.textContent).toContain('店长');
    button(action).click();
    await flushPromises();
    const field = document.querySelector('input[placeholder="请输入名称"]') as HTMLInputElement;
    field.value = '收银';
    field.dispatchEvent(new Event('input'));
    await flushPromises();
    button('确定').click();
    await flushPromises();
    expect(config.save.mock.calls).toEqual([[body]]);
    expect(config.list).toHaveBeenCalledTimes(2);
  });

  it('refuses an empty name', async () => {
    const config = await mountOpen(false);
    button('创建').click();
    await flushPromises();
    button('确定').click();
    await flushPromises();
    expect(document.body.textContent).toContain('请输入名称');
    expect(config.save).not.toHaveBeenCalled();
  });

  it('deletes a row after the question and lists the rows again', async () => {
    const config = await mountOpen(false);
    button('删除').click();
    await flushPromises();
    expect(config.destroy).not.toHaveBeenCalled();
    button('确认').click();
    await flushPromises();
    expect(config.destroy.mock.calls).toEqual([[7]]);
    expect(config.list).toHaveBeenCalledTimes(2);
  });
});

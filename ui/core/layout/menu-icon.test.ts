import { describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import MenuIcon from './MenuIcon';

async function draw(name: string) {
  const wrapper = mount(MenuIcon, { props: { name } });
  await flushPromises();
  return wrapper;
}

describe('menu icon', () => {
  it.each([
    ['icon-home', 'arco-icon-home'],
    ['icon-user-group', 'arco-icon-user-group'],
    // Not one of our menu's icons: loaded by name when first drawn.
    ['icon-bug', 'arco-icon-bug'],
    ['icon-thunderbolt', 'arco-icon-thunderbolt'],
  ])('draws %s from the library by name', async (name, cls) => {
    const w = await draw(name);
    // The whole set loads on first use, slowly under a busy test run.
    await vi.waitFor(() => expect(w.find(`svg.${cls}`).exists()).toBe(true), { timeout: 20000 });
  });

  it.each(['icon-no-such-thing', 'IconHome', 'home', ''])('draws nothing for %j', async (name) => {
    const w = await draw(name);
    expect(w.find('svg').exists()).toBe(false);
  });
});

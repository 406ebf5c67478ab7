import { describe, expect, it } from 'vitest';
import type { Component } from 'vue';
import { pageLoader } from './routes';
import { PAGES } from './route-table';
import BuildingPage from '../views/BuildingPage.vue';
import Notification from '../pages/Notification.vue';

async function pageOf(name: string) {
  const entry = PAGES.find((p) => p.name === name) ?? { ...PAGES[0], name };
  const loaded = (await pageLoader(entry)()) as Component | { default: Component };
  return 'default' in loaded ? loaded.default : loaded;
}

describe('route pages', () => {
  // core's own pages are found like every other folder's.
  it.each([
    ['Notification', Notification],
    ['NoSuchScreen', BuildingPage],
  ])('%s', async (route, page) => {
    expect(await pageOf(route)).toBe(page);
  });
});

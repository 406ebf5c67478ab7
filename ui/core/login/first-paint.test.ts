import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { createMemoryHistory } from 'vue-router';
import { createAppRouter } from '../router';
import { headScript } from '../../build/first-paint-plugin';
import LoginPage from './LoginPage.vue';
import markup from './first-paint.html?raw';

// What a person reads on the page: texts and the inputs' hints.
function readable(root: Element): string[] {
  const texts = [...root.querySelectorAll('*')]
    .filter((el) => el.children.length === 0)
    .map((el) => el.textContent?.trim() ?? '');
  const hints = [...root.querySelectorAll('[placeholder]')].map((el) => el.getAttribute('placeholder') ?? '');
  return [...new Set([...texts, ...hints].filter(Boolean))].sort();
}

afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.removeAttribute('data-signed-in');
  localStorage.clear();
});

describe('sign-in page drawn by index.html', () => {
  it('reads exactly like the live sign-in page', async () => {
    const pinia = createPinia();
    setActivePinia(pinia);
    const router = createAppRouter(createMemoryHistory());
    await router.push('/login');
    const live = mount(LoginPage, { global: { plugins: [pinia, router] } });
    await flushPromises();
    const drawn = document.createElement('div');
    drawn.innerHTML = markup;
    expect(readable(drawn)).toEqual(readable(live.element));
    expect(readable(drawn)).toContain('登录Tolvane');
    live.unmount();
  });

  it.each([
    ['signed out at /', null, '/', false, 0],
    ['signed in at /', 'tok', '/', true, 2],
    ['signed in but at the sign-in page', 'tok', '/login', false, 2],
  ])('%s', (_case, token, path, hidden, preloads) => {
    if (token) localStorage.setItem('token', token);
    window.history.replaceState(null, '', path);
    const added: HTMLLinkElement[] = [];
    vi.spyOn(document.head, 'appendChild').mockImplementation((node) => {
      added.push(node as HTMLLinkElement);
      return node;
    });
    new Function(headScript(['/assets/main-x.css', '/assets/main-x.js']))();
    expect(document.documentElement.hasAttribute('data-signed-in')).toBe(hidden);
    const links = added.map((l) => `${l.rel} ${l.getAttribute('href')}`);
    expect(links).toHaveLength(preloads);
    if (preloads) {
      expect(links).toEqual(['preload /assets/main-x.css', 'modulepreload /assets/main-x.js']);
    }
  });
});

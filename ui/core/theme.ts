import { useAppStore } from './store/app';

// Set once the user picks a theme; until then the page follows the OS.
const THEME_KEY = 'app-theme';

function systemDark(): boolean {
  return window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false;
}

export function initTheme(): void {
  const app = useAppStore();
  const chosen = localStorage.getItem(THEME_KEY);
  if (chosen === 'dark' || chosen === 'light') {
    app.toggleTheme(chosen === 'dark');
    return;
  }
  app.toggleTheme(systemDark());
  const query = window.matchMedia?.('(prefers-color-scheme: dark)');
  query?.addEventListener?.('change', (e) => {
    if (!localStorage.getItem(THEME_KEY)) app.toggleTheme(e.matches);
  });
}

export function chooseTheme(dark: boolean): void {
  localStorage.setItem(THEME_KEY, dark ? 'dark' : 'light');
  useAppStore().toggleTheme(dark);
}

import { createApp } from 'vue';
import { createPinia } from 'pinia';
import App from './App.vue';
import { configureClient } from './http/client';
import { isDesktop } from './desktop';
import { loadDesktopServiceAddress } from './config';
import { setupWebApp } from './pwa';
import { createAppRouter } from './router';
import { perm } from './perm-directive';
import { useUserStore } from './store/user';
import { registerSessionHooks } from './session-hooks';
import { runStartupUpdateCheck } from './update-hook';
import { initTheme } from './theme';
import { firstPage, greet } from './login/after-sign-in';
import type { SignedIn } from './login/plain-sign-in';
import './styles/global.css';

const pinia = createPinia();

configureClient({
  onSessionExpired: () => {
    useUserStore(pinia).logoutCallBack();
    window.location.reload();
  },
});

if (!isDesktop) setupWebApp();

// The store's receipt configuration loads once per sign-in (the guard starts
// it on the first signed-in navigation), off the start-up path; the next
// account may belong to another store.
registerSessionHooks({
  signedIn: () => import('@/print').then((m) => m.loadPrintConfig()),
  signedOut: () => import('@/print').then((m) => m.resetPrintConfigLoad()),
});

export interface StartOptions {
  // The plain sign-in of a signed-out start has just signed in.
  signedIn?: SignedIn;
}

async function mountApp(options: StartOptions): Promise<void> {
  const app = createApp(App);
  const router = createAppRouter();
  app.use(pinia);
  const { signedIn } = options;
  // The first navigation goes where the sign-in leads, before the router is
  // installed (which would start it at the sign-in address), so no second
  // sign-in page is drawn between.
  if (signedIn) {
    await router
      .replace(await firstPage(router, signedIn.query))
      .catch((error) => console.warn('[router] 登录后导航失败', error));
  }
  app.use(router);
  app.directive('perm', perm);
  initTheme();
  // index.html already shows the sign-in page; mounting once the first route
  // is resolved replaces it with a live page instead of a blank frame. A first
  // navigation that fails still mounts, to show whatever the router holds.
  await router
    .isReady()
    .catch((error) => console.warn('[router] 首次导航失败', error))
    .finally(() => {
      app.mount('#app');
      if (signedIn) greet(signedIn.rememberFailed);
      // Work the first screen does not show waits until it has been drawn.
      requestAnimationFrame(() =>
        setTimeout(() => {
          runStartupUpdateCheck();
        }),
      );
    });
}

// The window's service address comes from the shell before any request.
export async function startApp(options: StartOptions = {}): Promise<void> {
  if (isDesktop) await loadDesktopServiceAddress();
  await mountApp(options);
}

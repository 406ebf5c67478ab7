// The program's first script. A start with a stored sign-in loads the app at
// once; a signed-out start keeps the sign-in page that index.html has drawn
// live with a small plain script and loads the app only once it is needed.
import { getToken } from './http/token';
import { isDesktop } from './desktop';
import { loadDesktopServiceAddress } from './config';
import { setInitialMode } from './login/initial-mode';
import { startPlainSignIn } from './login/plain-sign-in';

const root = document.querySelector<HTMLElement>('#app .first-paint');
let app: Promise<typeof import('./main')> | null = null;
// A failed load (a bundle switched underneath) may be tried again.
const loadApp = () =>
  (app ??= import('./main').catch((error) => {
    app = null;
    throw error;
  }));

if (getToken() || !root) {
  void loadApp().then((m) => m.startApp());
} else {
  // The service address is asked for before the first request, as the app does.
  const ready = isDesktop ? loadDesktopServiceAddress() : Promise.resolve();
  startPlainSignIn(root, {
    signedIn: (signedIn) => loadApp().then((m) => m.startApp({ signedIn })),
    switchTo: (mode) => {
      setInitialMode(mode);
      void loadApp().then((m) => m.startApp());
    },
    ready,
  });
  // Someone has begun to sign in: the app's files load (without starting it)
  // while the fields are typed in, so the page after the sign-in comes at
  // once. A window left at the sign-in page loads none of it.
  root.addEventListener('focusin', () => void loadApp().catch(() => {}), { once: true });
}

// The program's first script. A start with a stored sign-in loads the app at
// once; a signed-out start keeps the sign-in page that index.html has drawn
// live with a small plain script and loads the app only once it is needed.
import { getToken } from './http/token';
import { isDesktop } from './desktop';
import { loadDesktopServiceAddress } from './config';
import { setInitialMode } from './login/initial-mode';
import { startPlainSignIn } from './login/plain-sign-in';

const root = document.querySelector<HTMLElement>('#app .first-paint');

if (getToken() || !root) {
  void import('./main').then((m) => m.startApp());
} else {
  // The service address is asked for before the first request, as the app does.
  const ready = isDesktop ? loadDesktopServiceAddress() : Promise.resolve();
  startPlainSignIn(root, {
    signedIn: (signedIn) => import('./main').then((m) => m.startApp({ signedIn })),
    switchTo: (mode) => {
      setInitialMode(mode);
      void import('./main').then((m) => m.startApp());
    },
    ready,
  });
}

// Browser-only: lets the page be installed as a desktop application. Inside
// the shell the program is already installed and none of this runs.
import { ref } from 'vue';

interface InstallPromptEvent extends Event {
  prompt(): Promise<void>;
  userChoice: Promise<{ outcome: 'accepted' | 'dismissed' }>;
}

export const installOffer = ref<InstallPromptEvent | null>(null);
export const installed = ref(false);

function addHeadLink(rel: string, href: string) {
  if (document.head.querySelector(`link[rel="${rel}"][href="${href}"]`)) return;
  const link = document.createElement('link');
  link.rel = rel;
  link.href = href;
  document.head.appendChild(link);
}

export function setupWebApp(): void {
  addHeadLink('manifest', '/manifest.webmanifest');
  addHeadLink('apple-touch-icon', '/logo-192.png');
  installed.value = window.matchMedia?.('(display-mode: standalone)').matches ?? false;
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    installOffer.value = event as InstallPromptEvent;
  });
  window.addEventListener('appinstalled', () => {
    installed.value = true;
    installOffer.value = null;
  });
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('/sw.js').catch((e) => console.warn('[pwa] 注册 service worker 失败', e));
  }
}

export async function promptInstall(): Promise<boolean> {
  const offer = installOffer.value;
  if (!offer) return false;
  await offer.prompt();
  const choice = await offer.userChoice;
  installOffer.value = null;
  return choice.outcome === 'accepted';
}

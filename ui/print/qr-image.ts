// The store's QR code picture. Inside the desktop shell the page's own origin
// answers every path with the page itself, so the picture comes from the
// store service, which serves "/qrcode" with CORS headers; in a browser the
// page and the service share an origin.
import { apiBase } from '@/core/config';
import { isDesktop } from '@/core/desktop';

export function qrImageUrl(code: string, desktop: boolean = isDesktop): string {
  const origin = desktop ? apiBase() : window.location.origin;
  return `${origin}/qrcode?code=${encodeURIComponent(code)}`;
}

// A service that accepts the connection but never answers must not hold the
// receipt of a booked sale: past this wait it prints without the picture.
export const QR_LOAD_LIMIT_MS = 3000;

// Resolves with the loaded picture, or null when it cannot be had: the
// receipt then goes without it. Anonymous CORS keeps the canvas readable.
export function loadQrImage(url: string, limitMs: number = QR_LOAD_LIMIT_MS): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    const timer = setTimeout(() => {
      img.onload = img.onerror = null;
      img.src = '';
      resolve(null);
    }, limitMs);
    const finish = (result: HTMLImageElement | null) => {
      clearTimeout(timer);
      resolve(result);
    };
    img.crossOrigin = 'anonymous';
    img.onload = () => finish(img);
    img.onerror = () => finish(null);
    img.src = url;
  });
}

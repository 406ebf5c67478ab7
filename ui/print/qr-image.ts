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

// Resolves with the loaded picture, or null when it cannot be had: the
// receipt then goes without it. Anonymous CORS keeps the canvas readable.
export function loadQrImage(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => resolve(img);
    img.onerror = () => resolve(null);
    img.src = url;
  });
}

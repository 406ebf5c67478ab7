import { desktopInfo, isDesktop } from './desktop';

// The desktop page lives on the shell's own scheme, so it cannot use its own
// origin for the store service: it talks to the local service by default.
const DESKTOP_DEFAULT_API_BASE = 'http://127.0.0.1:8787';

function trimSlash(s: string): string {
  return s.replace(/\/+$/, '');
}

// The shell's service-address setting (desktop_info's service_address), so a
// counter on another machine reaches a shared service without a rebuild.
let desktopServiceAddress: string | null = null;

export function setDesktopServiceAddress(address: unknown): void {
  desktopServiceAddress =
    typeof address === 'string' && /^https?:\/\/[^\s/]+/.test(address) ? trimSlash(address) : null;
}

// Asked once before the app mounts; a shell that cannot answer leaves the
// local service.
export async function loadDesktopServiceAddress(): Promise<void> {
  try {
    const info = await desktopInfo();
    setDesktopServiceAddress(info?.service_address);
  } catch {
    setDesktopServiceAddress(null);
  }
}

export function apiBase(): string {
  if (isDesktop && desktopServiceAddress) return desktopServiceAddress;
  const configured = import.meta.env.VITE_API_BASE;
  if (configured) return trimSlash(configured);
  if (isDesktop) return DESKTOP_DEFAULT_API_BASE;
  return window.location.origin;
}

export function fileHost(): string {
  const configured = import.meta.env.VITE_FILE_HOST;
  return configured ? trimSlash(configured) : apiBase();
}

// Stored addresses beginning with "/" are relative to the file host.
export function fileUrl(address: string | null | undefined): string {
  if (!address) return '';
  return address.startsWith('/') ? fileHost() + address : address;
}

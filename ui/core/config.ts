import { isDesktop } from './desktop';

// The desktop page lives on the shell's own scheme, so it cannot use its own
// origin for the store service: it talks to the local service by default.
const DESKTOP_DEFAULT_API_BASE = 'http://127.0.0.1:8787';

function trimSlash(s: string): string {
  return s.replace(/\/+$/, '');
}

export function apiBase(): string {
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

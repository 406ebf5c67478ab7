// Window-lived marks of the desktop update flow. Storage can be switched off
// or full; the flow then simply behaves as if nothing was marked.

export const BOOTED_KEY = 'desktop-auto-update-booted';
export const RELOADED_KEY = 'desktop-auto-update-reloaded';
export const LAST_RELOAD_KEY = 'desktop:last-auto-reload';

export function sessionMark(key: string): boolean {
  try {
    return window.sessionStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}

export function setSessionMark(key: string): void {
  try {
    window.sessionStorage.setItem(key, '1');
  } catch {
    // A window without session storage may reload more than once; harmless.
  }
}

// The text an error toast shows after its colon: the failure's message, or
// the failure itself (the shell's commands reject with plain texts).
export function failureText(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return String(error);
}

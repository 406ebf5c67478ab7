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

function rawFailure(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return String(error);
}

// Network library texts the shell passes on after its own Chinese words.
const NETWORK_TEXTS: [RegExp, string][] = [
  [/could not resolve|resolve host|name or service not known/i, '无法解析服务器地址，请检查网络连接'],
  [/couldn't connect|could not connect|failed to connect|connection refused/i, '无法连接到更新服务器，请检查网络连接'],
  [/timed out|timeout/i, '连接超时，请稍后重试'],
  [/ssl|tls|certificate/i, '安全连接失败，请检查系统时间与网络'],
  [/network|socket|connection|http/i, '网络错误，请检查网络连接'],
];

const CJK = /[\u4e00-\u9fff]/;

// The text an error toast shows after its colon, in Chinese: the shell's
// failures are its own Chinese words, a colon and the library's text; that
// English tail is said in Chinese (the whole text goes to the console).
export function failureText(error: unknown): string {
  const raw = rawFailure(error);
  const cut = raw.lastIndexOf('：');
  const head = cut >= 0 && CJK.test(raw.slice(0, cut)) ? raw.slice(0, cut + 1) : '';
  const tail = head ? raw.slice(cut + 1).trim() : raw;
  if (CJK.test(tail)) return raw;
  console.warn('[desktop-update]', raw);
  const known = NETWORK_TEXTS.find(([pattern]) => pattern.test(tail));
  return head + (known ? known[1] : '操作失败，请稍后重试');
}

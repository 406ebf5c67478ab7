// The page's link to the desktop shell: whether it runs inside the shell, and
// the named native commands it may call there.

interface TolvaneBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen?(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __tolvane__?: TolvaneBridge;
  }
}

export function detectDesktop(win: Window = window): boolean {
  try {
    if (win.__tolvane__) return true;
    const { protocol, hostname } = win.location;
    return protocol === 'app:' || hostname === 'app.localhost';
  } catch {
    return false;
  }
}

// Decided once at load: the shell never appears or disappears under a page.
export const isDesktop: boolean = detectDesktop();

function bridge(): TolvaneBridge {
  const b = window.__tolvane__;
  if (!b || typeof b.invoke !== 'function') {
    throw new Error('桌面端命令通道不可用');
  }
  return b;
}

// The answer or the failure text comes back exactly as the shell gave it.
export async function invoke<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return (await bridge().invoke(name, args)) as T;
}

// Events the shell sends to the page (download progress); answers the
// function that stops listening. A shell without events sends none.
export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge();
  return typeof b.listen === 'function' ? b.listen(event, handler) : () => {};
}

export interface PrintResult {
  ok: boolean;
  message: string;
}

export interface ReceiptPrintArgs {
  // RGBA bytes; the bridge sends a typed array as the plain JSON array of
  // numbers that the command reads.
  pixels: Uint8Array | number[];
  width: number;
  height: number;
  heightMm: number;
  printerName: string;
}

export const printReceiptSilent = (args: ReceiptPrintArgs) =>
  invoke<PrintResult>('print_receipt_silent', { ...args });
export const listPrinters = () => invoke<unknown>('list_printers');
export const desktopInfo = () => invoke<Record<string, unknown>>('desktop_info');
export const checkFrontendUpdate = () => invoke<unknown>('check_frontend_update');
export const applyFrontendUpdate = () => invoke<unknown>('apply_frontend_update');

// The remembered sign-in password lives in the OS credential store behind the
// shell; a shell without the command simply remembers nothing.
export async function getRememberedPassword(mobile: string): Promise<string | null> {
  if (!isDesktop) return null;
  try {
    const answer = await invoke<{ password?: string | null } | null>('remembered_password', {
      action: 'get',
      mobile,
    });
    return typeof answer?.password === 'string' ? answer.password : null;
  } catch (e) {
    console.warn('[remembered-password] 读取记住的密码失败', e);
    return null;
  }
}

export async function setRememberedPassword(mobile: string, password: string): Promise<boolean> {
  if (!isDesktop) return false;
  try {
    await invoke('remembered_password', { action: 'set', mobile, password });
    return true;
  } catch (e) {
    console.warn('[remembered-password] 保存密码失败', e);
    return false;
  }
}

export async function clearRememberedPassword(mobile: string): Promise<void> {
  if (!isDesktop) return;
  try {
    await invoke('remembered_password', { action: 'clear', mobile });
  } catch (e) {
    console.warn('[remembered-password] 清除密码失败', e);
  }
}

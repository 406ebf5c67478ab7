// The desktop update check runs once at start-up without being waited for,
// and handles its own failures. Inside the shell it is the update flow of
// core/update, loaded only there; a registered check replaces it.
import { isDesktop } from './desktop';

let check: (() => Promise<unknown>) | null = null;

export function registerStartupUpdateCheck(fn: () => Promise<unknown>): void {
  check = fn;
}

const desktopCheck = () => import('./update/startup').then((m) => m.runStartupCheck());

export function runStartupUpdateCheck(): void {
  const run = check ?? (isDesktop ? desktopCheck : null);
  if (!run) return;
  run().catch((e) => console.warn('[desktop-update] 启动检查失败', e));
}

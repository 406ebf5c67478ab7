// The desktop update check registers itself here; start-up runs it once
// without waiting, and it handles its own failures.
let check: (() => Promise<unknown>) | null = null;

export function registerStartupUpdateCheck(fn: () => Promise<unknown>): void {
  check = fn;
}

export function runStartupUpdateCheck(): void {
  if (!check) return;
  check().catch((e) => console.warn('[desktop-update] 启动检查失败', e));
}

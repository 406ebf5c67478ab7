// Loading the store's print configuration belongs to the receipt screens.
// They register their loader here; start-up and every signed-in navigation
// kick it off without waiting for it.
let loader: (() => Promise<unknown>) | null = null;

export function registerPrintConfigLoader(fn: () => Promise<unknown>): void {
  loader = fn;
}

export function startPrintConfigLoad(): void {
  if (!loader) return;
  loader().catch((e) => console.warn('[print-config] 加载打印配置失败', e));
}

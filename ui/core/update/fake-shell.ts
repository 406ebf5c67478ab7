// A stand-in for the shell's command bridge in unit tests: commands answer
// through handlers the test sets, events are sent by the test.
import { vi } from 'vitest';

type Handler = (args: Record<string, unknown>) => unknown;

export function makeFakeShell() {
  const handlers = new Map<string, Handler>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
    const handler = handlers.get(name);
    if (!handler) throw `未知命令：${name}`;
    return handler(args);
  });
  return {
    invoke,
    on(name: string, handler: Handler) {
      handlers.set(name, handler);
    },
    listen(event: string, handler: (payload: unknown) => void) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    calls: (name: string) => invoke.mock.calls.filter(([n]) => n === name).length,
  };
}

export type FakeShell = ReturnType<typeof makeFakeShell>;

// The desktop module as the code under test sees it, answered by the fake a
// test file made. Takes a getter: vi.mock factories run before the file's
// own constants exist.
export function fakeDesktopModule(shell: () => FakeShell) {
  return {
    isDesktop: true,
    invoke: (name: string, args?: Record<string, unknown>) => shell().invoke(name, args),
    listen: (event: string, handler: (payload: unknown) => void) => shell().listen(event, handler),
    desktopInfo: () => shell().invoke('desktop_info'),
    checkFrontendUpdate: () => shell().invoke('check_frontend_update'),
    applyFrontendUpdate: () => shell().invoke('apply_frontend_update'),
  };
}

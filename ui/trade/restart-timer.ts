// A timer that a new call restarts instead of queueing another run.
export interface RestartTimer {
  restart(fn: () => void): void;
  cancel(): void;
  readonly pending: boolean;
}

export function createRestartTimer(delayMs: number): RestartTimer {
  let handle: ReturnType<typeof setTimeout> | null = null;
  return {
    restart(fn) {
      if (handle !== null) clearTimeout(handle);
      handle = setTimeout(() => {
        handle = null;
        fn();
      }, delayMs);
    },
    cancel() {
      if (handle !== null) clearTimeout(handle);
      handle = null;
    },
    get pending() {
      return handle !== null;
    },
  };
}

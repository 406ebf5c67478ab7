// The clean slate a component test starts from and leaves behind: storage
// and the document emptied before each test; after it the component it
// mounted is unmounted, and timers, stubbed globals (the fake service) and
// spies are put back.
import { afterEach, beforeEach, vi } from 'vitest';
import type { VueWrapper } from '@vue/test-utils';
import { mountSignedIn } from './mount-signed-in';

export function mountPerTest() {
  let current: VueWrapper | null = null;
  beforeEach(() => {
    localStorage.clear();
    document.body.innerHTML = '';
  });
  afterEach(() => {
    current?.unmount();
    current = null;
    document.body.innerHTML = '';
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
  // Takes a wrapper mounted some other way into the clean-up.
  function keep<W extends VueWrapper>(wrapper: W): W {
    current = wrapper;
    return wrapper;
  }
  return {
    keep,
    signedIn: (component: unknown, permissions: string[], props: Record<string, unknown> = {}): VueWrapper =>
      keep(mountSignedIn(component, permissions, props)),
    current: () => current,
  };
}

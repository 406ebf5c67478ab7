// Work that features start with a session: at start-up and on every signed-in
// navigation (`signedIn`, which must be cheap when repeated), and after a
// sign-out (`signedOut`, so the next account starts fresh). The program's
// entry registers them; the core knows no feature.
export interface SessionHooks {
  signedIn?: () => unknown;
  signedOut?: () => unknown;
}

const hooks = new Set<SessionHooks>();

// Returns the unregistration.
export function registerSessionHooks(h: SessionHooks): () => void {
  hooks.add(h);
  return () => hooks.delete(h);
}

function run(pick: (h: SessionHooks) => (() => unknown) | undefined, area: string) {
  for (const h of hooks) {
    try {
      void Promise.resolve(pick(h)?.()).catch((e) => console.warn(`[${area}]`, e));
    } catch (e) {
      console.warn(`[${area}]`, e);
    }
  }
}

export const runSignedIn = () => run((h) => h.signedIn, 'session-start');
export const runSignedOut = () => run((h) => h.signedOut, 'session-end');

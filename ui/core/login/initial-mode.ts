// The form the app's sign-in page opens with: the signed-out start's plain
// sign-in hands over "register" or "reset" when one of its links loads the app.
export type SignInMode = 'login' | 'register' | 'reset';

let pending: SignInMode = 'login';

export function setInitialMode(mode: SignInMode): void {
  pending = mode;
}

// Taken once: a later visit of the sign-in page starts at the sign-in form.
export function takeInitialMode(): SignInMode {
  const mode = pending;
  pending = 'login';
  return mode;
}

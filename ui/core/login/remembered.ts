// The remembered sign-in: the flag and phone number in local storage, the
// password only in the OS credential store behind the desktop shell.
import {
  isDesktop,
  clearRememberedPassword,
  getRememberedPassword,
  setRememberedPassword,
} from '../desktop';

const KEY = 'login-config';

export interface LoginConfig {
  rememberPassword: boolean;
  mobile: string;
}

function readRecord(): Record<string, unknown> {
  try {
    const parsed = JSON.parse(localStorage.getItem(KEY) ?? '{}');
    return parsed && typeof parsed === 'object' ? parsed : {};
  } catch {
    return {};
  }
}

function writeConfig(config: LoginConfig): void {
  localStorage.setItem(KEY, JSON.stringify(config));
}

export function readLoginConfig(): LoginConfig {
  const record = readRecord();
  return {
    rememberPassword: typeof record.rememberPassword === 'boolean' ? record.rememberPassword : true,
    mobile: typeof record.mobile === 'string' ? record.mobile : '',
  };
}

// Older versions kept the password in the record itself: it moves into the
// credential store once and never stays in local storage.
async function migrateStoredPassword(): Promise<void> {
  const record = readRecord();
  if (!('password' in record)) return;
  const config = readLoginConfig();
  const password = typeof record.password === 'string' ? record.password : '';
  if (password && config.mobile) await setRememberedPassword(config.mobile, password);
  writeConfig(config);
}

export async function loadRemembered(): Promise<LoginConfig & { password: string }> {
  await migrateStoredPassword();
  const config = readLoginConfig();
  const password = config.mobile ? ((await getRememberedPassword(config.mobile)) ?? '') : '';
  return { ...config, password };
}

export function storeRememberFlag(rememberPassword: boolean): void {
  writeConfig({ ...readLoginConfig(), rememberPassword });
}

// Answers whether the wish holds: a password the credential store would not
// take is not remembered, and the flag says so rather than stay ticked.
export async function storeRemembered(remember: boolean, mobile: string, password: string): Promise<boolean> {
  const previous = readLoginConfig().mobile;
  if (remember) {
    writeConfig({ rememberPassword: true, mobile });
    if (previous && previous !== mobile) await clearRememberedPassword(previous);
    if (!isDesktop || (await setRememberedPassword(mobile, password))) return true;
    writeConfig({ rememberPassword: false, mobile });
    return false;
  } else {
    writeConfig({ rememberPassword: false, mobile: '' });
    if (previous) await clearRememberedPassword(previous);
    if (mobile && mobile !== previous) await clearRememberedPassword(mobile);
  }
  return true;
}

// The sign-in page of a signed-out start, kept live by this small script over
// the markup index.html already draws: a start without a session runs no
// Vue, router or stores until the sign-in has succeeded (or registration or
// reset is asked for), which keeps the first screen as light as the window.
// It behaves as the sign-in form of the app (SignInForm.vue) does.
import { loginRequest } from '../api';
import { removeToken, setToken } from '../http/token';
import { routeNameOfPath } from '../router/path-name';
import { errorText } from './error-text';
import { loadRemembered, storeRememberFlag, storeRemembered } from './remembered';

export interface SignedIn {
  // The sign-in address's query: `redirect` and what the first page keeps.
  query: Record<string, string>;
  // The credential store refused the password the user asked to remember.
  rememberFailed: boolean;
}

export interface PlainSignInHooks {
  // Loads the app onto the page the sign-in leads to.
  signedIn(result: SignedIn): Promise<void>;
  // Loads the app onto the sign-in page showing the other form.
  switchTo(mode: 'register' | 'reset'): void;
  // Settles once the service's address is known.
  ready: Promise<unknown>;
}

const REQUIRED = { mobile: '手机号不能为空', password: '密码不能为空' } as const;
type Field = keyof typeof REQUIRED;
const APP_LOAD_FAILED = '页面加载失败，请检查网络连接后重试';

// A signed-out start at any address shows the sign-in page at /login, with
// the address's page as `redirect` ahead of its query, as the app's guard does.
export function signInAddress(path: string, search: string): string {
  if (path === '/login') return path + search;
  const query = new URLSearchParams();
  const name = routeNameOfPath(path);
  if (name) query.set('redirect', name);
  new URLSearchParams(search).forEach((value, key) => query.set(key, value));
  const text = query.toString();
  return '/login' + (text ? '?' + text : '');
}

function queryOf(search: string): Record<string, string> {
  return Object.fromEntries(new URLSearchParams(search).entries());
}

export function startPlainSignIn(root: HTMLElement, hooks: PlainSignInHooks): void {
  const address = signInAddress(location.pathname, location.search);
  if (address !== location.pathname + location.search) history.replaceState(history.state, '', address);
  root.classList.remove('first-paint');
  root.removeAttribute('aria-hidden');

  const form = root.querySelector('form') as HTMLFormElement;
  const input = (name: string) => form.elements.namedItem(name) as HTMLInputElement;
  const fields: Record<Field, HTMLInputElement> = { mobile: input('mobile'), password: input('password') };
  const remember = input('remember');
  const errorLine = root.querySelector('.login-form-error-msg') as HTMLElement;
  const submitButton = form.querySelector('button[type=submit]') as HTMLButtonElement;
  const button = (action: string) => root.querySelector(`[data-action="${action}"]`) as HTMLElement;
  const clear = button('clear');
  const show = button('show');
  const slash = show.querySelector('[data-part="slash"]') as SVGElement;

  // A field is checked as it is typed in and when it is left after a change,
  // never for merely passing through it.
  function check(field: Field): boolean {
    const box = fields[field].closest('.login-field') as HTMLElement;
    const text = fields[field].value === '' ? REQUIRED[field] : '';
    box.classList.toggle('login-field-error', text !== '');
    box.querySelector('.login-field-message')?.remove();
    if (text) {
      const message = document.createElement('div');
      message.className = 'login-field-message';
      message.textContent = text;
      box.append(message);
    }
    return text === '';
  }
  function changed(field: Field) {
    if (field === 'password') clear.hidden = fields.password.value === '';
    check(field);
  }
  for (const field of Object.keys(fields) as Field[]) {
    fields[field].addEventListener('input', () => changed(field));
    fields[field].addEventListener('change', () => check(field));
  }
  clear.addEventListener('click', () => {
    fields.password.value = '';
    changed('password');
  });
  show.addEventListener('click', () => {
    const visible = fields.password.type === 'password';
    fields.password.type = visible ? 'text' : 'password';
    show.setAttribute('aria-label', visible ? '隐藏密码' : '显示密码');
    slash.style.display = visible ? 'none' : '';
  });
  remember.addEventListener('change', () => storeRememberFlag(remember.checked));
  button('register').addEventListener('click', () => hooks.switchTo('register'));
  button('reset').addEventListener('click', () => hooks.switchTo('reset'));

  void loadRemembered().then((remembered) => {
    remember.checked = remembered.rememberPassword;
    if (!fields.mobile.value) fields.mobile.value = remembered.mobile;
    if (!fields.password.value) fields.password.value = remembered.password;
    clear.hidden = fields.password.value === '';
  });

  let loading = false;
  function setLoading(on: boolean) {
    loading = on;
    submitButton.classList.toggle('is-loading', on);
    submitButton.querySelector('.login-spinner')?.remove();
    if (on) {
      const spinner = document.createElement('span');
      spinner.className = 'login-spinner';
      spinner.setAttribute('aria-hidden', 'true');
      submitButton.prepend(spinner);
    }
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (loading) return;
    // Both fields are checked, so that both show what they lack.
    if (![check('mobile'), check('password')].every(Boolean)) return;
    setLoading(true);
    void signIn().finally(() => setLoading(false));
  });

  async function signIn() {
    const mobile = fields.mobile.value;
    const password = fields.password.value;
    await hooks.ready;
    try {
      const answer = await loginRequest({ mobile, password });
      setToken(answer.data.token);
    } catch (e) {
      removeToken();
      errorLine.textContent = errorText(e);
      return;
    }
    let rememberFailed = false;
    if (!remember.checked) await storeRemembered(false, '', '');
    else rememberFailed = !(await storeRemembered(true, mobile, password));
    try {
      await hooks.signedIn({ query: queryOf(location.search), rememberFailed });
    } catch (e) {
      console.warn('[sign-in] 加载页面失败', e);
      errorLine.textContent = APP_LOAD_FAILED;
    }
  }
}

import { ref, type Ref } from 'vue';
import type { FormInstance } from '@arco-design/web-vue';
import type { LocationQuery, Router } from 'vue-router';
import type { RegisterForm } from '../types';
import { errorText } from './error-text';


// A field is checked as it is typed in and when it is left after a change
// (the input's change event comes only then), never for merely passing
// through it: an empty form is not red before anything is typed.
export const VALIDATE_ON: ('input' | 'change')[] = ['input', 'change'];

export function emptyRegisterForm(): RegisterForm {
  return {
    store_name: '',
    industry_id: null,
    account: '',
    password: '',
    mobile: '',
    captcha_key: '',
    captcha: '',
    verify_code: '',
  };
}

// The common run of a sign-in page form: not sent while its rules fail or
// while it is already running, busy meanwhile, a failure in its error line.
// A form of the component library is checked through `formRef`; a form of
// plain fields passes its own `check`.
export function useFormSubmit(
  action: () => Promise<void>,
  options: { clearError?: boolean; check?: () => boolean } = {},
) {
  const formRef: Ref<FormInstance | undefined> = ref();
  const errorMessage = ref('');
  const loading = ref(false);

  async function submit() {
    if (loading.value) return;
    const valid = options.check ? options.check() : !(await formRef.value?.validate());
    if (!valid) return;
    if (options.clearError) errorMessage.value = '';
    loading.value = true;
    try {
      await action();
    } catch (e) {
      errorMessage.value = errorText(e);
    } finally {
      loading.value = false;
    }
  }

  return { formRef, errorMessage, loading, submit };
}

// Where a successful sign-in or registration goes: the `redirect` of the
// query when it names a route, else the fallback; the rest of the query
// comes along.
export function redirectTarget(
  router: Router,
  query: LocationQuery,
  fallback: () => string,
): { name: string; query: LocationQuery } {
  const { redirect, ...rest } = query;
  const wanted = typeof redirect === 'string' ? redirect : '';
  return { name: wanted && router.hasRoute(wanted) ? wanted : fallback(), query: rest };
}

import { effectScope, shallowRef, watchEffect, type Directive, type EffectScope, type ShallowRef } from 'vue';
import { useUserStore } from './store/user';
import { holdsKey } from './permission';

type PermValue = string | string[] | null | undefined;

interface Mark {
  value: ShallowRef<PermValue>;
  display: string;
  scope: EffectScope;
}

const marks = new WeakMap<HTMLElement, Mark>();

function allowed(permissions: string[], value: PermValue): boolean {
  const keys = Array.isArray(value) ? value : value ? [value] : [];
  if (permissions.includes('*')) return true;
  return keys.some((key) => holdsKey(permissions, key));
}

// v-perm="'member:detail'" or v-perm="['a:b', 'c:d']": the element shows only
// while the user holds one of the keys, and follows later permission changes.
export const perm: Directive<HTMLElement, PermValue> = {
  mounted(el, binding) {
    const user = useUserStore();
    const mark: Mark = {
      value: shallowRef(binding.value),
      display: el.style.display,
      scope: effectScope(),
    };
    marks.set(el, mark);
    mark.scope.run(() => {
      watchEffect(() => {
        el.style.display = allowed(user.permissions, mark.value.value) ? mark.display : 'none';
      });
    });
  },
  updated(el, binding) {
    const mark = marks.get(el);
    if (mark) mark.value.value = binding.value;
  },
  unmounted(el) {
    marks.get(el)?.scope.stop();
    marks.delete(el);
  },
};

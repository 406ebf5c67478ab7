// A dialog that has never been opened builds nothing: bound to the dialog's
// `unmount-on-close`, the value is true until the dialog first shows, so the
// component library renders its content then and keeps it afterwards, as it
// keeps any dialog once shown. A counter screen holds half a dozen dialogs
// (tables, forms, uploaders) that most sales never open; building them at
// mount cost the screen memory and time for nothing.
import { ref, watch, type Ref } from 'vue';

export function unmountedUntilOpened(visible: () => boolean): Ref<boolean> {
  const waiting = ref(!visible());
  if (waiting.value) {
    const stop = watch(visible, (shown) => {
      if (!shown) return;
      waiting.value = false;
      stop();
    });
  }
  return waiting;
}

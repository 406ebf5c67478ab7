// A change sent to the store service from a list or a form. The client has
// already shown why a failed one failed; one that went through says so, with
// "操作成功" or the text given (which may be read from the answer).
// Answers whether it went through.
import { ref } from 'vue';
import { Message } from '@arco-design/web-vue';

export type SuccessText<T> = string | ((answer: T) => string);

export async function sendChange<T>(send: () => Promise<T>, success: SuccessText<T> = '操作成功'): Promise<boolean> {
  let answer: T;
  try {
    answer = await send();
  } catch {
    return false;
  }
  Message.success(typeof success === 'function' ? success(answer) : success);
  return true;
}

// sendChange for a dialog's OK: `busy` holds while the change is under way,
// for the button's loading state.
export function useSendChange() {
  const busy = ref(false);
  async function send<T>(call: () => Promise<T>, success?: SuccessText<T>): Promise<boolean> {
    busy.value = true;
    try {
      return await sendChange(call, success);
    } finally {
      busy.value = false;
    }
  }
  return { busy, send };
}

// A change sent to the store service from a list or a form. The client has
// already shown why a failed one failed; one that went through says so.
// Answers whether it went through.
import { Message } from '@arco-design/web-vue';

export async function sendChange(send: () => Promise<unknown>): Promise<boolean> {
  try {
    await send();
  } catch {
    return false;
  }
  Message.success('操作成功');
  return true;
}

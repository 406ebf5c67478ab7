// The upload path every picture field shares: the client compresses images
// and posts the file; the field only adds the waiting toast and its limit.
import { Message } from '@arco-design/web-vue';
import { uploadImage } from './api';

export const UPLOADING_TEXT = '上传中...';
export const LIMIT_TEXT = '超出文件数量限制';

// `limit` 0 (or below) means the field takes any number of files.
export function exceedsLimit(current: number, adding: number, limit: number): boolean {
  return limit > 0 && current + adding > limit;
}

// Posts one file while the waiting toast stands; resolves to the stored
// address. The client has already shown a failure when this rejects.
export async function uploadFile(file: File): Promise<string> {
  const waiting = Message.loading({ content: UPLOADING_TEXT, duration: 0 });
  try {
    const res = await uploadImage(file);
    return res.data;
  } finally {
    waiting.close();
  }
}

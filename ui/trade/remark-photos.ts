// Remark photos: at most nine, uploaded one after another; a batch is added
// whole or not at all.
import { Message } from '@arco-design/web-vue';
import { uploadImage } from '@/shared/api';
import { UPLOADING_TEXT } from '@/shared/image-upload';

export const MAX_PHOTOS = 9;
export const REMARK_MAX = 150;
export const FULL_TEXT = '最多上传 9 张图片';

// Returns the addresses to append (empty when nothing was added).
export async function uploadPhotoBatch(files: File[], present: number): Promise<string[]> {
  const room = MAX_PHOTOS - present;
  if (room <= 0) {
    Message.warning(FULL_TEXT);
    return [];
  }
  const chosen = files.filter((f) => (f.type || '').startsWith('image/')).slice(0, room);
  if (chosen.length === 0) {
    Message.warning('请选择图片文件');
    return [];
  }
  const waiting = Message.loading({ content: UPLOADING_TEXT, duration: 0 });
  const collected: string[] = [];
  try {
    for (const file of chosen) {
      const named = new File([file], file.name || 'upload.jpg', { type: file.type || 'image/jpeg' });
      const res = await uploadImage(named);
      if (res.data) collected.push(res.data);
    }
  } catch {
    waiting.close();
    Message.error('图片上传失败，请重试');
    return [];
  }
  waiting.close();
  Message.success(`已上传 ${collected.length} 张图片`);
  return collected;
}

export const NO_CAMERA_TEXT = '当前环境不支持摄像头，请改用旁边的「选择图片」上传';

export async function openCamera(): Promise<MediaStream> {
  if (!navigator.mediaDevices?.getUserMedia) throw new Error(NO_CAMERA_TEXT);
  return navigator.mediaDevices.getUserMedia({ video: { facingMode: { ideal: 'environment' } }, audio: false });
}

export function cameraFailureText(e: unknown): string {
  const message = e instanceof Error && e.message ? e.message : '未知错误';
  return `无法打开摄像头：${message}。可点“取消”后改用「选择图片」上传。`;
}

// Grabs the current frame at the camera's own resolution as a JPEG file.
export async function grabFrame(video: HTMLVideoElement): Promise<File> {
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法读取摄像头画面');
  ctx.drawImage(video, 0, 0, canvas.width, canvas.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
  if (!blob || blob.size === 0) throw new Error('拍照失败');
  return new File([blob], `photo-${Date.now()}.jpg`, { type: 'image/jpeg' });
}

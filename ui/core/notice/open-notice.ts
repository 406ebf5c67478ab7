// Opening a notification from the bell, a pop-up or the notification page:
// an unread one is marked read first (a failure is let go), then its link
// is followed.
import type { Router } from 'vue-router';
import { markNoticeRead, type Notice } from './api';

export const NOTICE_UPDATED_EVENT = 'notification-updated';

export async function openNotice(notice: Notice, router: Router, onRead: () => void = () => {}): Promise<boolean> {
  const wasUnread = !notice.is_read;
  if (wasUnread) {
    try {
      await markNoticeRead(notice.id);
      notice.is_read = true;
      onRead();
    } catch {
      // Reading it again later does no harm.
    }
  }
  if (notice.link) await router.push(notice.link).catch(() => {});
  return wasUnread;
}

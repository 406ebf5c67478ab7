// Store-service calls of the notifications.
import { get, post, type PageData } from '../http/client';

export interface Notice {
  id: number;
  title: string;
  content: string;
  type_name: string;
  created_at: string;
  is_read: boolean;
  read_at: string;
  link?: string;
}

export const fetchUnreadCount = () => get<{ count: number }>('/api/store/notification/unread');
export const fetchNotices = (query: { page: number; pageSize: number; only_unread?: 1 }) =>
  get<PageData<Notice>>('/api/store/notification/list', query);
// One notification by its id, or every one with `all`.
const readNotices = (which: { id: number } | { all: 1 }) => post<null>('/api/store/notification/read', which);
export const markNoticeRead = (id: number) => readNotices({ id });
export const markAllNoticesRead = () => readNotices({ all: 1 });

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
export const markNoticeRead = (id: number) => post<null>('/api/store/notification/read', { id });
export const markAllNoticesRead = () => post<null>('/api/store/notification/read', { all: 1 });

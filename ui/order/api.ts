import { post, type PageData } from '@/core/http/client';
import { emptyOrderRecord, type OrderListQuery, type OrderListRow, type OrderRecord } from './types';

export const fetchOrders = (query: OrderListQuery) => post<PageData<OrderListRow>>('/api/store/order/list', query);
export const refundOrder = (id: number) => post<null>('/api/store/order/refund', { id });
export const destroyOrder = (id: number) => post<null>('/api/store/order/destroy', { id });
// The cloud printer is bound on the service; the page only asks it to print.
export const printOrderOnCloud = (id: number) => post<null>('/api/store/order/print', { id });

// The record laid over the empty one, so that a field the service leaves out
// reads as empty rather than undefined.
export async function fetchOrderDetail(id: number): Promise<OrderRecord> {
  const answer = await post<Partial<OrderRecord> | null>('/api/store/order/detail', { id });
  return { ...emptyOrderRecord(), ...(answer.data ?? {}) };
}

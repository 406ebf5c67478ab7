// What other parts of the program use of orders.
export { destroyOrder, fetchOrderDetail, fetchOrders } from './api';
export { default as OrderDetail } from './components/OrderDetail.vue';
export type { OrderListRow, OrderRecord } from './types';

// What other parts of the program use of orders.
export { fetchOrderDetail } from './api';
export { default as OrderDetail } from './components/OrderDetail.vue';
export type { OrderRecord } from './types';

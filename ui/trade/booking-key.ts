// The key lives with the shared kit: stock vouchers carry one as well.
export { newBookingKey } from '@/shared/booking-key';

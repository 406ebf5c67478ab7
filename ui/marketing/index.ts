// What other parts of the program use of marketing: a member's coupons (the member profile).
export { fetchCouponRecords } from './api';
export type { MemberCoupon } from './types';

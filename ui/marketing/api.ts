import { post, type PageData } from '@/core/http/client';
import type {
  CouponListQuery,
  CouponMember,
  CouponRecordQuery,
  CouponSaveRequest,
  CouponSendRequest,
  CouponStats,
  CouponTemplate,
  MemberCoupon,
  PointsSettings,
} from './types';

export const fetchCoupons = (query: CouponListQuery) => post<PageData<CouponTemplate>>('/api/store/marketing/coupon/list', query);
export const saveCoupon = (form: CouponSaveRequest) => post<null>('/api/store/marketing/coupon/save', form);
export const toggleCoupon = (id: number, status: 0 | 1) => post<null>('/api/store/marketing/coupon/toggle', { id, status });
export const destroyCoupon = (id: number) => post<null>('/api/store/marketing/coupon/delete', { id });
export const sendCoupon = (request: CouponSendRequest) => post<{ message?: string } | null>('/api/store/marketing/coupon/send', request);
export const searchCouponMembers = (keyword: string) => post<CouponMember[]>('/api/store/marketing/coupon/members', { keyword });
export const fetchCouponCode = (id: number) => post<{ image: string }>('/api/store/marketing/coupon/qrcode', { id });
export const fetchCouponRecords = (query: CouponRecordQuery) => post<PageData<MemberCoupon>>('/api/store/marketing/coupon/records', query);
export const fetchCouponStats = () => post<CouponStats>('/api/store/marketing/coupon/stats');
export const fetchCouponSwitch = () => post<{ enabled: boolean }>('/api/store/marketing/coupon/switchDetail');
export const saveCouponSwitch = (enabled: boolean) => post<null>('/api/store/marketing/coupon/switchForm', { enabled });

export const fetchPointsSettings = () => post<Partial<PointsSettings>>('/api/store/setting/integral/detail');
export const savePointsSettings = (settings: PointsSettings) =>
  post<null>('/api/store/setting/integral/form', settings);

import { AUTH_INFO_PATH, get, post } from './http/client';
import type {
  BrandStore,
  Captcha,
  Industry,
  LoginForm,
  RegisterForm,
  ServerMenuItem,
  UserState,
} from './types';

export const fetchUserInfo = () => post<Partial<UserState>>(AUTH_INFO_PATH);
export const fetchPermissionKeys = () => get<string[]>('/api/store/menu/permission/keys');
export const fetchServerMenu = () => get<ServerMenuItem[]>('/api/store/menu/list');
// Signing out with a token the service no longer knows is still signing out.
export const logoutRequest = () => post<null>('/api/store/auth/logout', {}, { quiet: true });
export const loginRequest = (form: LoginForm) =>
  post<{ token: string }>('/api/store/auth/login', form);
export const registerRequest = (form: RegisterForm) =>
  post<{ token?: string } | null>('/api/store/auth/register', form);
export const resetPasswordRequest = (form: RegisterForm) =>
  post<null>('/api/store/auth/reset-password', form);
export const fetchCaptcha = () => get<Captcha>('/api/captcha/get');
// `scene: 'register'` asks the service to refuse a number that already has an
// account, before a code is sent to it.
export const requestVerifyCode = (query: {
  mobile: string;
  captcha_key: string;
  captcha: string;
  scene?: 'register';
}) =>
  get<null>('/api/verify/code', query);
export const fetchIndustries = () => get<Industry[]>('/api/common/industry');
export const fetchBrandStores = () => post<BrandStore[]>('/api/store/account/brand-stores');
export const switchStore = (store_id: number) =>
  post<Partial<UserState>>('/api/store/account/switch-store', { store_id });
export const fetchContact = () => post<{ image: string }>('/api/store/contact');

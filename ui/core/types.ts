// Records of the signed-in session and the server menu, with the service's
// own field names.

export interface StoreRef {
  id: number;
  name: string;
  [key: string]: unknown;
}

export interface UserState {
  id: number | null;
  name: string;
  avatar: string;
  job: string | Record<string, unknown> | null;
  mobile: string;
  created_at: string;
  mobile_verified_at: string | null;
  is_admin: boolean;
  is_brand_admin: boolean;
  role: string;
  permissions: string[];
  store: StoreRef | null;
  [key: string]: unknown;
}

export interface AccessMeta {
  requiresAuth?: boolean;
  permission?: string;
  roles?: string[];
  brandOnly?: boolean;
  hideInMenu?: boolean;
  hideChildrenInMenu?: boolean;
  activeMenu?: string;
  order?: number;
  icon?: string;
  [key: string]: unknown;
}

export interface ServerMenuItem {
  name: string;
  title: string;
  path?: string;
  meta?: AccessMeta;
  children?: ServerMenuItem[] | null;
}

// A drawn menu entry: `children` only on submenus; a leaf whose children are
// hidden keeps them in `hiddenChildren` so that highlighting can find them.
export interface MenuNode {
  name: string;
  title: string;
  path?: string;
  meta: AccessMeta;
  children?: MenuNode[];
  hiddenChildren?: ServerMenuItem[];
}

export interface Captcha {
  img: string;
  key: string;
}

export interface Industry {
  id: number;
  name: string;
  children?: Industry[];
}

export interface LoginForm {
  mobile: string;
  password: string;
}

export interface RegisterForm {
  store_name: string;
  industry_id: number | null;
  account: string;
  password: string;
  mobile: string;
  captcha_key: string;
  captcha: string;
  verify_code: string;
}

export interface BrandStore {
  id: number;
  name: string;
}

import { isKnownKey } from './permission-keys';
import { useUserStore } from './store/user';
import type { AccessMeta } from './types';

export interface AccessSubject {
  is_brand_admin?: boolean;
  role?: string;
  permissions?: string[];
}

// A key the service's table does not hold is held by nobody, not even by
// the owner's "*".
export function holdsKey(permissions: readonly string[] | undefined, key: string): boolean {
  if (!isKnownKey(key)) return false;
  const keys = permissions ?? [];
  return keys.includes('*') || keys.includes(key);
}

export function canAccess(meta: AccessMeta | undefined | null, user: AccessSubject): boolean {
  const m = meta ?? {};
  if (!m.requiresAuth) return true;
  if (m.brandOnly && !user.is_brand_admin) return false;
  if (m.roles) {
    const roles = m.roles;
    if (!roles.includes('*') && !(user.role !== undefined && roles.includes(user.role))) return false;
  }
  if (m.permission) return holdsKey(user.permissions, m.permission);
  return true;
}

// May the signed-in user enter this route or menu item?
export function accessRouter(target: { meta?: AccessMeta | null }): boolean {
  return canAccess(target.meta, useUserStore());
}

export function hasPerm(key: string | null | undefined): boolean {
  if (!key) return true;
  return holdsKey(useUserStore().permissions, key);
}

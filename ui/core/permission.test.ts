import { beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { accessRouter, canAccess, hasPerm } from './permission';
import { useUserStore } from './store/user';
import type { AccessMeta } from './types';

const cashier = { is_brand_admin: false, role: 'cashier', permissions: ['member:list'] };
const brandAdmin = { is_brand_admin: true, role: 'owner', permissions: ['*'] };

describe('canAccess', () => {
  const cases: [string, AccessMeta | undefined, typeof cashier, boolean][] = [
    ['no meta', undefined, cashier, true],
    ['requiresAuth not set ignores the rest', { permission: 'x:y', brandOnly: true }, cashier, true],
    ['signed-in route without conditions', { requiresAuth: true }, cashier, true],
    ['brandOnly refuses a plain user', { requiresAuth: true, brandOnly: true }, cashier, false],
    ['brandOnly admits a brand admin', { requiresAuth: true, brandOnly: true }, brandAdmin, true],
    ['roles without the user role', { requiresAuth: true, roles: ['owner'] }, cashier, false],
    ['roles holding the user role', { requiresAuth: true, roles: ['owner', 'cashier'] }, cashier, true],
    ['roles holding *', { requiresAuth: true, roles: ['*'] }, cashier, true],
    ['empty roles list admits nobody', { requiresAuth: true, roles: [] }, cashier, false],
    ['permission held', { requiresAuth: true, permission: 'member:list' }, cashier, true],
    ['permission missing', { requiresAuth: true, permission: 'stock:in' }, cashier, false],
    ['* holds every permission', { requiresAuth: true, permission: 'stock:in' }, brandAdmin, true],
    ['role refused before permission', { requiresAuth: true, roles: ['owner'], permission: 'member:list' }, cashier, false],
  ];
  it.each(cases)('%s', (_label, meta, user, expected) => {
    expect(canAccess(meta, user)).toBe(expected);
  });
});

describe('accessRouter and hasPerm on the signed-in user', () => {
  beforeEach(() => setActivePinia(createPinia()));

  it('follows the user state as it changes', () => {
    const user = useUserStore();
    const route = { meta: { requiresAuth: true, permission: 'setting:index' } };
    expect(accessRouter(route)).toBe(false);
    user.setInfo({ permissions: ['setting:index'] });
    expect(accessRouter(route)).toBe(true);
  });

  it.each([
    ['', [], true],
    [null, [], true],
    ['member:phone', [], false],
    ['member:phone', ['member:phone'], true],
    ['member:phone', ['member:list'], false],
    ['member:phone', ['*'], true],
    ['member:no-such-right', ['*', 'member:no-such-right'], false],
  ] as [string | null, string[], boolean][])('hasPerm(%s) with %j is %s', (key, permissions, expected) => {
    useUserStore().setInfo({ permissions });
    expect(hasPerm(key)).toBe(expected);
  });
});

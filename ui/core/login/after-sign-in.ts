import type { LocationQuery, Router } from 'vue-router';
import { showMessage } from '../feedback';
import { firstLeaf } from '../menu/menu-tree';
import { useAppStore } from '../store/app';
import { redirectTarget } from './form-support';

// Where a sign-in leads: the query's `redirect`, else the first entry of the
// server's menu. The first leaf is taken before the user's permissions are
// known, so entries that need a key, a role or brand administration are
// passed over.
export async function firstPage(router: Router, query: LocationQuery) {
  const app = useAppStore();
  if (app.serverMenu.length === 0) await app.fetchServerMenuConfig();
  return redirectTarget(router, query, () => firstLeaf(app.menuTree)?.name ?? 'Dashboard');
}

export const REMEMBER_FAILED = '系统密码存储不可用，本次未能记住密码';

export function greet(rememberFailed: boolean): void {
  showMessage('success', '欢迎使用');
  if (rememberFailed) showMessage('warning', REMEMBER_FAILED);
}

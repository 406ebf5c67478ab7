import type { RouteLocationNormalized, RouteLocationRaw, Router } from 'vue-router';
import { getToken } from '../http/token';
import { accessRouter } from '../permission';
import { menuHasName } from '../menu/menu-tree';
import { runSignedIn } from '../session-hooks';
import { progressDone, progressStart } from '../progress';
import { useAppStore } from '../store/app';
import { useUserStore } from '../store/user';
import { ALWAYS_REACHABLE } from './route-table';
import { setRouteEmitter } from './route-listener';

function toLogin(to: RouteLocationNormalized): RouteLocationRaw {
  const redirect = to.name && to.name !== 'notFound' ? { redirect: String(to.name) } : {};
  return { name: 'login', query: { ...redirect, ...to.query } };
}

// The page keeps its address; only what it shows changes.
function toNotFound(to: RouteLocationNormalized): RouteLocationRaw {
  return {
    name: 'notFound',
    params: { pathMatch: to.path.split('/').filter(Boolean) },
    query: to.query,
  };
}

export async function signInGuard(to: RouteLocationNormalized): Promise<true | RouteLocationRaw> {
  progressStart();
  if (!getToken()) {
    return to.name === 'login' ? true : toLogin(to);
  }
  // Features start their session work only for a sign-in the service still
  // knows: a dead token at start must not raise their requests' 401 dialogs.
  const user = useUserStore();
  if (user.name) {
    runSignedIn();
    return true;
  }
  try {
    await user.info();
    runSignedIn();
    return true;
  } catch {
    await user.logout();
    return toLogin(to);
  }
}

export async function menuGuard(to: RouteLocationNormalized): Promise<true | RouteLocationRaw> {
  try {
    const name = String(to.name ?? '');
    const allowed = accessRouter(to);
    const always = ALWAYS_REACHABLE.includes(name);
    const app = useAppStore();
    if (app.serverMenu.length === 0 && !always) await app.fetchServerMenuConfig();
    const found = always || menuHasName(app.serverMenu, name);
    return found && allowed ? true : toNotFound(to);
  } finally {
    progressDone();
  }
}

export function installGuards(router: Router): void {
  router.beforeEach((to) => {
    setRouteEmitter(to);
  });
  router.beforeEach(signInGuard);
  router.beforeEach(menuGuard);
}

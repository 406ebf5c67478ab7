import { createRouter, createWebHistory, type RouterHistory } from 'vue-router';
import { createRoutes, type ScreenOverride } from './routes';
import { installGuards } from './guards';

export function createAppRouter(
  history: RouterHistory = createWebHistory('/'),
  override: ScreenOverride = {},
) {
  const router = createRouter({
    history,
    routes: createRoutes(override),
    scrollBehavior: () => ({ top: 0 }),
  });
  installGuards(router);
  return router;
}

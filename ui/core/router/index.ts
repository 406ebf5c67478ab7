import { createRouter, createWebHistory, type RouterHistory } from 'vue-router';
import { createRoutes } from './routes';
import { installGuards } from './guards';

export function createAppRouter(history: RouterHistory = createWebHistory('/')) {
  const router = createRouter({
    history,
    routes: createRoutes(),
    scrollBehavior: () => ({ top: 0 }),
  });
  installGuards(router);
  return router;
}

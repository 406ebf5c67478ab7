import type { Component } from 'vue';
import type { RouteRecordRaw } from 'vue-router';
import { PAGES, type PageEntry } from './route-table';

type Loader = () => Promise<Component | { default: Component }>;

// A screen plugs in by existing: ui/<folder>/pages/<RouteName>.vue becomes the
// page of route <RouteName>; until then the route shows the placeholder.
// Vite names each match by its shortest path from this file, so core's own
// pages come as "../pages/<RouteName>.vue"; they are filed under the same
// "../../core/pages/..." name as every other folder's.
export function byFolder(found: Record<string, Loader>): Record<string, Loader> {
  return Object.fromEntries(
    Object.entries(found).map(([key, load]) => [key.startsWith('../pages/') ? `../../core/${key.slice(3)}` : key, load]),
  );
}

const screens = byFolder(import.meta.glob('../../*/pages/*.vue') as Record<string, Loader>);

const building: Loader = () => import('../views/BuildingPage.vue');
const layout: Loader = () => import('../layout/DefaultLayout.vue');

export function pageLoader(entry: PageEntry, found: Record<string, Loader> = screens): Loader {
  return found[`../../${entry.folder}/pages/${entry.name}.vue`] ?? building;
}

function parentPath(children: PageEntry[]): string {
  if (children.length === 1) return children[0].path;
  return '/' + children[0].path.split('/')[1];
}

// Tests of navigation hand in one light component for every screen.
export interface ScreenOverride {
  screen?: Loader;
}

function layoutRoutes(override: ScreenOverride): RouteRecordRaw[] {
  const groups = new Map<string, PageEntry[]>();
  for (const page of PAGES) {
    const list = groups.get(page.parent) ?? [];
    list.push(page);
    groups.set(page.parent, list);
  }
  return [...groups.entries()].map(([parent, children]) => ({
    name: parent,
    path: parentPath(children),
    component: override.screen ?? layout,
    redirect: { name: children[0].name },
    meta: { requiresAuth: true },
    children: children.map((page) => ({
      name: page.name,
      path: page.path,
      component: override.screen ?? pageLoader(page),
      meta: { requiresAuth: true, ...(page.permission ? { permission: page.permission } : {}) },
    })),
  }));
}

export function createRoutes(override: ScreenOverride = {}): RouteRecordRaw[] {
  return [
    { path: '/index.html', redirect: '/' },
    { path: '/', redirect: '/dashboard' },
    {
      name: 'login',
      path: '/login',
      component: override.screen ?? (() => import('../login/LoginPage.vue')),
    },
    ...layoutRoutes(override),
    // Inside the layout, so that a signed-in user keeps the header and menu.
    {
      path: '/:pathMatch(.*)*',
      component: override.screen ?? layout,
      children: [
        { name: 'notFound', path: '', component: override.screen ?? (() => import('../views/NotFoundPage.vue')) },
      ],
    },
  ];
}

import { defineStore } from 'pinia';
import { showNotification } from '../feedback';
import { fetchServerMenu } from '../api';
import { buildMenuTree } from '../menu/menu-tree';
import { accessRouter } from '../permission';
import type { ServerMenuItem } from '../types';

export type Theme = 'light' | 'dark';
export type Device = 'desktop' | 'mobile';

export interface AppSettings {
  theme: Theme;
  navbar: boolean;
  menu: boolean;
  menuCollapse: boolean;
  menuWidth: number;
  device: Device;
  hideMenu: boolean;
  menuFromServer: boolean;
  serverMenu: ServerMenuItem[];
}

const MENU_FAILED_ID = 'server-menu-failed';

export const useAppStore = defineStore('app', {
  state: (): AppSettings => ({
    theme: 'light',
    navbar: true,
    menu: true,
    menuCollapse: false,
    menuWidth: 180,
    device: 'desktop',
    hideMenu: false,
    menuFromServer: true,
    serverMenu: [],
  }),
  getters: {
    // accessRouter reads the user state, so the tree follows it as well.
    menuTree(state) {
      return buildMenuTree(state.serverMenu, accessRouter);
    },
  },
  actions: {
    updateSettings(partial: Partial<AppSettings>) {
      this.$patch((state) => Object.assign(state, partial));
    },
    toggleTheme(dark: boolean) {
      this.theme = dark ? 'dark' : 'light';
      if (dark) document.body.setAttribute('arco-theme', 'dark');
      else document.body.removeAttribute('arco-theme');
    },
    toggleDevice(device: Device) {
      this.device = device;
    },
    toggleMenu(hide: boolean) {
      this.hideMenu = hide;
    },
    // Never throws: a missing menu shows one notice and is tried again by the
    // next navigation.
    async fetchServerMenuConfig(): Promise<boolean> {
      try {
        const res = await fetchServerMenu();
        this.serverMenu = Array.isArray(res.data) ? res.data : [];
        return true;
      } catch {
        showNotification('error', { id: MENU_FAILED_ID, content: '登录失败', closable: true });
        return false;
      }
    },
    clearServerMenu() {
      this.serverMenu = [];
    },
  },
});

import { defineStore } from 'pinia';
import { fetchPermissionKeys, fetchUserInfo, loginRequest, logoutRequest } from '../api';
import { removeToken, setToken } from '../http/token';
import { removeRouteListener } from '../router/route-listener';
import { runSignedOut } from '../session-hooks';
import { useAppStore } from './app';
import type { LoginForm, UserState } from '../types';

function emptyUser(): UserState {
  return {
    id: null,
    name: '',
    avatar: '',
    job: null,
    mobile: '',
    created_at: '',
    mobile_verified_at: null,
    is_admin: false,
    is_brand_admin: false,
    role: '',
    permissions: [],
    store: null,
  };
}

export const useUserStore = defineStore('user', {
  state: emptyUser,
  getters: {
    loaded: (state) => !!state.name,
  },
  actions: {
    setInfo(partial: Partial<UserState>) {
      this.$patch((state) => Object.assign(state, partial));
    },
    resetInfo() {
      const empty = emptyUser();
      for (const key of Object.keys(this.$state)) {
        if (!(key in empty)) delete (this.$state as Record<string, unknown>)[key];
      }
      this.$patch((state) => Object.assign(state, empty));
    },
    async info() {
      const res = await fetchUserInfo();
      this.setInfo(res.data ?? {});
      let permissions: string[] = [];
      try {
        const keys = await fetchPermissionKeys();
        if (Array.isArray(keys.data)) permissions = keys.data;
      } catch {
        // Without keys the user only reaches routes that need none.
      }
      this.permissions = permissions;
    },
    async login(form: LoginForm) {
      try {
        const res = await loginRequest(form);
        setToken(res.data.token);
      } catch (e) {
        removeToken();
        throw e;
      }
    },
    async logout() {
      try {
        await logoutRequest();
      } catch {
        // Signing out locally must not depend on the service being reachable.
      } finally {
        this.logoutCallBack();
      }
    },
    logoutCallBack() {
      this.resetInfo();
      removeToken();
      removeRouteListener();
      runSignedOut();
      useAppStore().clearServerMenu();
    },
  },
});

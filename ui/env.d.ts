/// <reference types="vite/client" />

declare const __APP_BUILD_VERSION__: string;

interface ImportMetaEnv {
  readonly VITE_API_BASE?: string;
  readonly VITE_FILE_HOST?: string;
  readonly VITE_ICONFONT_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}

// The component library's style entries, loaded on demand for their effect.
declare module '@arco-design/web-vue/es/*/style/css.js';

// The library's single-file build of its icon set: every icon by component name.
declare module '@arco-design/web-vue/dist/arco-vue-icon.js' {
  import type { Component } from 'vue';
  const icons: Record<string, Component> & { default?: Record<string, Component> };
  export = icons;
}

import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import Components from 'unplugin-vue-components/vite';
import { ArcoResolver } from 'unplugin-vue-components/resolvers';
import { makeBuildVersion, versionFile } from './build/version-plugin';
import { bundleGraph } from './build/bundle-graph-plugin';
import { signInFirstPaint } from './build/first-paint-plugin';

const build = makeBuildVersion();

export default defineConfig({
  base: '/',
  plugins: [
    vue(),
    // Components used in templates are imported one by one with their own
    // styles, which keeps the sign-in page small.
    Components({
      dirs: [],
      dts: false,
      resolvers: [ArcoResolver({ sideEffect: true, resolveIcons: true })],
    }),
    versionFile(build),
    signInFirstPaint({
      markup: fileURLToPath(new URL('./core/login/first-paint.html', import.meta.url)),
      css: ['./core/login/login.css', './core/login/first-paint.css'].map((file) =>
        fileURLToPath(new URL(file, import.meta.url)),
      ),
      app: /core\/main\.ts$/,
    }),
    bundleGraph(fileURLToPath(new URL('./node_modules/.tolvane/bundle-graph.json', import.meta.url))),
  ],
  define: {
    __APP_BUILD_VERSION__: JSON.stringify(build.version),
  },
  resolve: {
    alias: {
      '@': fileURLToPath(new URL('.', import.meta.url)),
    },
  },
  build: {
    outDir: fileURLToPath(new URL('../dist-desktop', import.meta.url)),
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2020',
    chunkSizeWarningLimit: 1500,
  },
  server: {
    port: 5173,
  },
  test: {
    environment: 'happy-dom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'e2e/**'],
    // Components come from the library's ES build, as in the bundle; without
    // this, a test loaded its CommonJS build beside it, and a toast shown
    // through one copy was neither spied on nor cleared through the other.
    alias: [{ find: /^@arco-design\/web-vue$/, replacement: '@arco-design/web-vue/es/index.js' }],
    setupFiles: ['./core/testing/setup.ts'],
    // Bundled once per run instead of loaded module by module into each test
    // file's fresh context: about a tenth less CPU for the whole suite.
    deps: { optimizer: { web: { enabled: true, include: ['@arco-design/web-vue', 'vue', 'vue-router', 'pinia'] } } },
    // Component tests compile the component library on first use, slowly on a busy machine.
    testTimeout: 30000,
  },
});

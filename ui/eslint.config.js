// UI lint: Vue and TypeScript checks plus our import boundaries
// (lint/import-boundaries.js). `npm run lint` runs it after the type check.
import pluginVue from 'eslint-plugin-vue';
import tseslint from 'typescript-eslint';
import vueParser from 'vue-eslint-parser';
import boundaries from './lint/import-boundaries.js';

export default [
  { ignores: ['node_modules/**', 'lint/fixtures/**', '../dist-desktop/**'] },
  ...pluginVue.configs['flat/essential'],
  {
    files: ['**/*.ts', '**/*.vue', '**/*.js', '**/*.mjs'],
    languageOptions: {
      parser: vueParser,
      parserOptions: { parser: tseslint.parser, sourceType: 'module', ecmaVersion: 2022, extraFileExtensions: ['.vue'] },
    },
    plugins: { '@typescript-eslint': tseslint.plugin, tolvane: boundaries },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      '@typescript-eslint/no-explicit-any': 'error',
      // Screens are named after their routes (Member.vue, Setting.vue), which are one word.
      'vue/multi-word-component-names': 'off',
      // Sign-in forms hand their one reactive form object to their parts
      // (the SMS code button fills in the captcha key); replacing a prop is
      // still refused.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
      // main.ts is the program's composition root: it starts features' work at start-up.
      'tolvane/import-boundaries': ['error', { compositionRoots: ['core/main.ts'] }],
    },
  },
];

// The page's lint rules. The linter and its TypeScript parser live in tools/lint (their own
// install), so this file imports them from there.
import js from './tools/lint/node_modules/@eslint/js/src/index.js';
import globals from './tools/lint/node_modules/globals/index.js';
import reactHooks from './tools/lint/node_modules/eslint-plugin-react-hooks/index.js';
import tseslint from './tools/lint/node_modules/typescript-eslint/dist/index.js';

export default tseslint.config(
  {
    ignores: [
      'dist/',
      'build*/',
      'node_modules/',
      'tools/lint/node_modules/',
      'e2e/artifacts/',
      'bench/out/',
      'launcher/',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    // The two rules of hooks. The compiler-readiness rules of the plugin's recommended set are not
    // on: the page does not build with the React compiler.
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: [
      'e2e/**/*.js',
      'bench/**/*.js',
      'scripts/**/*.js',
      '*.config.{js,ts}',
      'vitest.setup.ts',
    ],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);

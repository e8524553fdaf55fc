// The page's lint rules. The linter and its TypeScript parser live in tools/lint (their own
// install), so this file imports them from there.
import js from './tools/lint/node_modules/@eslint/js/src/index.js';
import globals from './tools/lint/node_modules/globals/index.js';
import reactHooks from './tools/lint/node_modules/eslint-plugin-react-hooks/index.js';
import tseslint from './tools/lint/node_modules/typescript-eslint/dist/index.js';
import {
  createNodeResolver,
  importX,
} from './tools/lint/node_modules/eslint-plugin-import-x/lib/index.js';

// The page's layers, each importing only from those below it: the app root composes the features;
// a feature never imports another feature; the page-wide stores and the shared code import no
// feature; the shared code holds no state and imports no store; page code never imports the test
// support. Tests may compose as the root does. A zone is checked on the resolved file, so an import
// that does not resolve is an error too (a zone or the cycle check would not see it).
const FEATURES = ['chrome', 'home', 'login', 'news', 'settings'];
const zone = (target, from, message, except) => ({ target, from, message, except });
const ZONES = [
  ...FEATURES.map((f) =>
    zone(
      `./src/features/${f}`,
      './src/features',
      'A feature imports no other feature; the app root composes them.',
      [`./${f}`],
    ),
  ),
  zone(
    ['./src/features', './src/stores', './src/shared', './src/test'],
    './src/app',
    'Only main.tsx imports the app root.',
  ),
  zone(
    ['./src/stores', './src/shared', './src/test'],
    './src/features',
    'Stores and shared code import no feature; share through src/stores or src/shared.',
  ),
  zone('./src/shared', './src/stores', 'Shared code holds no state and imports no store.'),
  zone(
    ['./src/main.tsx', './src/app', './src/features', './src/stores', './src/shared'],
    './src/test',
    'Only tests import the test support.',
  ),
];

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
    // Imports go one way: no module reaches itself again through what it imports.
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.ts', '.tsx', '.js'],
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js'] })],
    },
    rules: {
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'import-x/no-unresolved': 'error',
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
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}'],
    rules: { 'import-x/no-restricted-paths': ['error', { zones: ZONES }] },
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

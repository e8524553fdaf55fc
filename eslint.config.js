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

// Feature folders never import each other or the app root; the shared layers below them import
// no feature. Only the app root composes features. Tests may compose as the root does.
const FEATURES = ['login', 'home', 'settings', 'news', 'chrome'];
const SHARED = [
  'api',
  'gameWork',
  'hooks',
  'motion',
  'music',
  'selfUpdate',
  'session',
  'shell-api',
  'test',
  'toast',
  'ui',
];
const folders = (names) =>
  names.flatMap((name) => [`../${name}`, `../${name}/*`, `../../${name}/*`]);
const boundary = (dir, forbidden) => ({
  files: [`src/${dir}/**/*.{ts,tsx}`],
  ignores: ['src/**/*.test.{ts,tsx}'],
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: [
          {
            group: folders(forbidden),
            message:
              'Feature folders are composed by src/app only; share through src/ui, src/gameWork, src/hooks or src/types.',
          },
        ],
      },
    ],
  },
});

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
  ...FEATURES.map((f) => boundary(f, [...FEATURES.filter((g) => g !== f), 'app'])),
  ...SHARED.map((d) => boundary(d, [...FEATURES, 'app'])),
  {
    files: ['src/*.{ts,tsx}'],
    ignores: ['src/main.tsx'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: [...FEATURES, 'app'].map((f) => `./${f}/*`),
              message: 'Types and shared modules import no feature.',
            },
          ],
        },
      ],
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

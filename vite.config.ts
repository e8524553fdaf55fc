/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// The launcher embeds dist/ file by file, so the output names are part of its contract: every
// script (the main module and the lazily loaded dialog chunk) is "index-<hash>.js", the stylesheet
// "index-<hash>.css", fonts and music keep their source stems.
export default defineConfig({
  publicDir: false,
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The launcher's web views: current Chromium-based (Windows) and WebKitGTK. With an older
    // WebKit in the targets the minifier writes backdrop-filter with its -webkit- prefix only,
    // which Chromium ignores.
    cssTarget: ['chrome111', 'safari18'],
    cssCodeSplit: true,
    sourcemap: false,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 800,
    rollupOptions: {
      // The animation library marks its modules "use client"; that means nothing in this page.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
      output: {
        // Hashes without "-" or "_", so a file's stem always ends at its last hyphen.
        hashCharacters: 'base36',
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
        // Everything but the dialog API goes into the one start-up script (the animation library's
        // lazily loaded features included); the dialog API stays its own on-demand chunk.
        codeSplitting: {
          groups: [
            {
              name: 'index',
              test: (id: string) => !/[\\/]src[\\/]shared[\\/]shell-api[\\/]dialog\.ts$/.test(id),
            },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['./vitest.setup.ts'],
    restoreMocks: true,
    // A guard against a hung test only, not a speed limit: on a busy machine a file's first test
    // (a cold jsdom and the first render of the animation library) takes more than the default 5 s.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});

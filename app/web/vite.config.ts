import { defineConfig } from 'vitest/config';

// The production build is embedded in the executable and served at lorvane://localhost/. Views are
// separate chunks loaded on demand, so a recording window never fetches the editor's code.
export default defineConfig({
  build: {
    // WebKit supports module preload links natively: no polyfill in the entry.
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 1024,
  },
  test: {
    // Worker threads start faster than processes.
    pool: 'threads',
    projects: [
      {
        extends: true,
        test: {
          name: 'node',
          environment: 'node',
          include: ['src/**/*.test.ts'],
          exclude: ['src/**/*.dom.test.*'],
        },
      },
      {
        extends: true,
        test: {
          name: 'dom',
          environment: 'jsdom',
          include: ['src/**/*.dom.test.{ts,tsx}'],
          setupFiles: ['src/domTestSetup.ts'],
          // A page's waits may take up to ten seconds on a loaded machine (domTestSetup.ts); the test
          // around them must outlast them.
          testTimeout: 30_000,
        },
      },
    ],
  },
});

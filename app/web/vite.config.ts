import { execFileSync } from 'node:child_process';
import { defineConfig } from 'vitest/config';

// The build stamp the About card and the diagnostics show: when the front end was built and from which
// commit. A tree without git (a source archive) builds with no commit, which the views call "unknown".
function shortCommit(): string | null {
  try {
    return execFileSync('git', ['rev-parse', '--short', 'HEAD'], { cwd: import.meta.dirname, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim() || null;
  } catch {
    return null;
  }
}

// The production build is embedded in the executable and served at lorvane://localhost/. Views are
// separate chunks loaded on demand, so a recording window never fetches the editor's code.
export default defineConfig({
  define: {
    __LV_BUILD_STAMP__: JSON.stringify({ time: new Date().toISOString(), commit: shortCommit() }),
  },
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

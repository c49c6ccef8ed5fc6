import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { defineConfig, type Plugin } from 'vitest/config';

// The build stamp the About card and the diagnostics show: when the front end was built and from which
// commit. A tree without git (a source archive) builds with no commit, which the views call "unknown".
function shortCommit(): string | null {
  try {
    return execFileSync('git', ['rev-parse', '--short', 'HEAD'], { cwd: import.meta.dirname, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim() || null;
  } catch {
    return null;
  }
}

// PDF.js's worker imports its script image decoders (JBIG2 and JPEG 2000, used in place of the
// WebAssembly ones the page's policy refuses) by their own names from one folder: they are copied as
// they are, unhashed, into the folder src/pdf/pdfLibrary.ts names.
function pdfDecoders(): Plugin {
  const folder = `${import.meta.dirname}/node_modules/pdfjs-dist/wasm`;
  return {
    name: 'lorvane-pdf-decoders',
    apply: 'build',
    generateBundle() {
      for (const name of readdirSync(folder).filter((n) => n.endsWith('_nowasm_fallback.js'))) {
        this.emitFile({ type: 'asset', fileName: `pdfjs-decoders/${name}`, source: readFileSync(`${folder}/${name}`) });
      }
    },
  };
}

// The production build is embedded in the executable and served at lorvane://localhost/. Views are
// separate chunks loaded on demand, so a recording window never fetches the editor's code.
export default defineConfig({
  plugins: [pdfDecoders()],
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

// The front end's lint: ESLint's and typescript-eslint's recommended rules, React's rules of hooks, and
// the editor's model kept free of React. The syntactic typescript-eslint set is chosen over the
// type-checked one: `tsc` already runs as its own test, and a second type check would make every
// `make test` wait for it.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The editor's and the crop tool's model, tools and geometry, which views subscribe to and tests drive
// without a DOM. Hooks (`use*.ts`) and components (`.tsx`) beside them are the React side.
const modelFiles = ['src/annotate/{editor,geometry,layer,redaction}/**/*.ts', 'src/crop/*.ts'];
const reactSideFiles = ['src/{annotate,crop}/**/use*.ts', 'src/{annotate,crop}/**/*.dom.test.ts'];

export default defineConfig(
  { ignores: ['node_modules/**', 'dist/**'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // The same convention as tsc's unused checks: a leading underscore names a value left out on purpose
      // (a parameter a signature needs, a field dropped from a rest copy).
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' },
      ],
    },
  },
  {
    files: modelFiles,
    ignores: reactSideFiles,
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['react', 'react/*', 'react-dom', 'react-dom/*', '@testing-library/react'],
              message: 'The editor model stays free of React: views subscribe to it, hooks live in use*.ts.',
            },
          ],
        },
      ],
    },
  },
);

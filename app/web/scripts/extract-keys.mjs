// Collects the translation keys: every English text the front end passes to `t` and every label the
// native menu bar passes through its translation hook. Writes them, sorted, to src/i18n/keys.json, the
// list each dictionary under src/i18n/locales/ holds exactly.
//   node scripts/extract-keys.mjs          rewrites the list
//   node scripts/extract-keys.mjs --check  fails, naming the differences, when the list is out of date
//
// A text that reaches `t` through a variable is found where it is written, marked with `tKey`.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import ts from 'typescript';

const WEB_ROOT = fileURLToPath(new URL('..', import.meta.url));
export const KEYS_FILE = join(WEB_ROOT, 'src/i18n/keys.json');
const MENU_SOURCE = join(WEB_ROOT, '../native/src/menu/menu_bar.cpp');

const isTest = (name) => /\.test\.tsx?$/.test(name) || name.endsWith('Fixture.ts') || name === 'domTestSetup.ts';

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts') && !isTest(entry.name) ? [path] : [];
  });
}

// The texts an argument of `t` can be: literals, either branch of a choice, either side of a fallback.
// Anything else is a value whose texts are marked where they are written.
function literalTexts(node, where, problems) {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return [node.text];
  if (ts.isParenthesizedExpression(node)) return literalTexts(node.expression, where, problems);
  if (ts.isConditionalExpression(node)) {
    return [...literalTexts(node.whenTrue, where, problems), ...literalTexts(node.whenFalse, where, problems)];
  }
  if (ts.isBinaryExpression(node) && [ts.SyntaxKind.QuestionQuestionToken, ts.SyntaxKind.BarBarToken].includes(node.operatorToken.kind)) {
    return [...literalTexts(node.left, where, problems), ...literalTexts(node.right, where, problems)];
  }
  if (ts.isTemplateExpression(node) || (ts.isBinaryExpression(node) && node.operatorToken.kind === ts.SyntaxKind.PlusToken)) {
    problems.push(`${where()}: a text built before translation cannot be a key; give its values to t`);
  }
  return [];
}

function scriptKeys(path, problems) {
  const text = readFileSync(path, 'utf8');
  if (!/\bt(?:Key)?\(/.test(text)) return [];
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const keys = [];
  const visit = (node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.arguments.length > 0) {
      const where = () => {
        const { line } = file.getLineAndCharacterOfPosition(node.getStart());
        return `${relative(WEB_ROOT, path)}:${line + 1}`;
      };
      if (node.expression.text === 't') keys.push(...literalTexts(node.arguments[0], where, problems));
      if (node.expression.text === 'tKey') {
        const [marked] = node.arguments;
        if (ts.isStringLiteral(marked) || ts.isNoSubstitutionTemplateLiteral(marked)) keys.push(marked.text);
        else problems.push(`${where()}: tKey marks a written text, not a value`);
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return keys;
}

// The C++ string literal's text: its escapes are the few a label uses.
const cppText = (literal) => literal.replace(/\\(["\\])/g, '$1');
const CPP_STRING = String.raw`"((?:[^"\\]|\\.)*)"`;

// The labels of the menu bar's tables as the translation hook meets them: every `tr("…")`, the label
// (second text) of each table row `{"id", "Label", …}`, each desktop item's label, and both texts of a
// choice between two labels.
export function menuLabels(source) {
  const patterns = [
    new RegExp(String.raw`\btr\(${CPP_STRING}\)`, 'g'),
    new RegExp(String.raw`\{${CPP_STRING}, ${CPP_STRING}`, 'g'),
    new RegExp(String.raw`\bdesktop\(SystemItem::\w+, ${CPP_STRING}\)`, 'g'),
    new RegExp(String.raw`\? ${CPP_STRING} : ${CPP_STRING}`, 'g'),
  ];
  const labels = [];
  for (const pattern of patterns) {
    for (const match of source.matchAll(pattern)) {
      // A row's first text is its id; in a choice both texts are labels.
      const texts = pattern === patterns[1] ? [match[2]] : match.slice(1);
      labels.push(...texts.map(cppText));
    }
  }
  return labels;
}

// The sorted, distinct keys, and the problems that keep a text from being found.
export function extractKeys() {
  const problems = [];
  const keys = sourceFiles(join(WEB_ROOT, 'src')).flatMap((path) => scriptKeys(path, problems));
  keys.push(...menuLabels(readFileSync(MENU_SOURCE, 'utf8')));
  return { keys: [...new Set(keys.filter((key) => key.trim() !== ''))].sort(), problems };
}

export const keysFileText = (keys) => `${JSON.stringify(keys, null, 1).replace(/^ /gm, '  ')}\n`;

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { keys, problems } = extractKeys();
  for (const problem of problems) console.error(problem);
  if (process.argv.includes('--check')) {
    const committed = JSON.parse(readFileSync(KEYS_FILE, 'utf8'));
    const missing = keys.filter((key) => !committed.includes(key));
    const extra = committed.filter((key) => !keys.includes(key));
    for (const key of missing) console.error(`not in keys.json: ${JSON.stringify(key)}`);
    for (const key of extra) console.error(`no longer used: ${JSON.stringify(key)}`);
    process.exit(problems.length + missing.length + extra.length > 0 ? 1 : 0);
  }
  writeFileSync(KEYS_FILE, keysFileText(keys));
  console.log(`${keys.length} keys in ${relative(process.cwd(), KEYS_FILE)}`);
  process.exit(problems.length > 0 ? 1 : 0);
}

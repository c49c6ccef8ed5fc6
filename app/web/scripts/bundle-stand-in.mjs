// Tells whether a front-end build holds the browser stand-in for the core:
//   node bundle-stand-in.mjs DIST absent    fails when any file of DIST holds it (the embedded build)
//   node bundle-stand-in.mjs DIST present   fails when none does (the development build, proving the marks)
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

// Texts that only the stand-in's code holds: its console handle and its storage prefix.
const MARKS = ['__lvMock', 'lv.mock.'];

const [dist, expectation] = process.argv.slice(2);
if (!dist || !['absent', 'present'].includes(expectation)) {
  console.error('usage: bundle-stand-in.mjs DIST absent|present');
  process.exit(2);
}

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

const all = files(dist);
const scripts = all.filter((path) => path.endsWith('.js'));
if (scripts.length === 0) {
  console.error(`${dist}: no scripts, so no build to judge`);
  process.exit(1);
}
const holding = all.filter((path) => {
  const text = readFileSync(path, 'latin1');
  return MARKS.some((mark) => text.includes(mark));
});
if (expectation === 'absent' && holding.length > 0) {
  console.error(`the stand-in for the core is in the build: ${holding.join(', ')}`);
  process.exit(1);
}
if (expectation === 'present' && holding.length === 0) {
  console.error(`${dist}: no file holds the stand-in's marks (${MARKS.join(', ')})`);
  process.exit(1);
}
console.log(`${scripts.length} scripts checked: the stand-in is ${expectation}`);

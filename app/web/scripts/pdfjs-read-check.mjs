// Opens every PDF in a folder with PDF.js, as the page does, and checks it against the facts kept
// beside it ("<name>.json": the page count, the pages whose box has no area, and the text poppler
// reads): the same number of pages, every character poppler reads read by PDF.js too, every page
// drawn, and no complaint from PDF.js but about boxes the file is known to lack.
// Usage: node pdfjs-read-check.mjs <folder>

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node pdfjs-read-check.mjs <folder>');
  process.exit(2);
}
const bundled = (name) => fileURLToPath(new URL(`../node_modules/pdfjs-dist/${name}/`, import.meta.url));

// PDF.js tells of what it could not read through its log, not through errors.
const complaints = [];
for (const level of ['log', 'warn', 'error']) {
  const plain = console[level].bind(console);
  console[level] = (...args) => {
    const text = args.map(String).join(' ');
    if (/^(Warning|Error)\b/.test(text)) complaints.push(text);
    else plain(...args);
  };
}

// The two readers order a page's text in their own ways: what counts is that no character is lost.
function characterCounts(text) {
  const counts = new Map();
  for (const character of text.normalize('NFKC').replace(/\s+/gu, '')) counts.set(character, (counts.get(character) ?? 0) + 1);
  return counts;
}

const EMPTY_BOX = /^Warning: Empty, or invalid, \/MediaBox entry/;

async function check(name) {
  const facts = JSON.parse(readFileSync(join(folder, `${name}.json`), 'utf8'));
  complaints.length = 0;
  const doc = await pdfjs.getDocument({
    data: new Uint8Array(readFileSync(join(folder, `${name}.pdf`))),
    isEvalSupported: false,
    standardFontDataUrl: bundled('standard_fonts'),
    cMapUrl: bundled('cmaps'),
    cMapPacked: true,
  }).promise;
  const problems = [];
  if (doc.numPages !== facts.pages) problems.push(`${doc.numPages} pages where poppler and qpdf read ${facts.pages}`);
  let text = '';
  for (let number = 1; number <= doc.numPages; number++) {
    const page = await doc.getPage(number);
    const content = await page.getTextContent();
    text += ` ${content.items.map((item) => item.str ?? '').join(' ')}`;
    const viewport = page.getViewport({ scale: 0.25 });
    const canvas = doc.canvasFactory.create(Math.max(1, Math.ceil(viewport.width)), Math.max(1, Math.ceil(viewport.height)));
    await page.render({ canvas: canvas.canvas, canvasContext: canvas.context, viewport }).promise;
    doc.canvasFactory.destroy(canvas);
    page.cleanup();
  }
  const read = characterCounts(text);
  const missing = [...characterCounts(facts.text)].filter(([character, count]) => (read.get(character) ?? 0) < count).map(([character]) => character);
  if (missing.length > 0) problems.push(`PDF.js reads fewer of ${JSON.stringify(missing.join(''))} than poppler in ${JSON.stringify(facts.text.slice(0, 80))}`);
  problems.push(...complaints.filter((complaint) => !(facts.emptyBoxes > 0 && EMPTY_BOX.test(complaint))));
  await doc.destroy();
  return problems;
}

const names = readdirSync(folder).filter((file) => file.endsWith('.pdf')).map((file) => file.slice(0, -4)).sort();
if (names.length === 0) {
  console.error(`no PDFs in ${folder}`);
  process.exit(1);
}
let failed = 0;
for (const name of names) {
  const problems = await check(name).catch((caught) => [`PDF.js cannot open it: ${caught?.message ?? caught}`]);
  if (problems.length > 0) {
    failed++;
    console.error(`${name}.pdf:\n  ${problems.join('\n  ')}`);
  }
}
console.log(`${names.length - failed} of ${names.length} written PDFs read alike in PDF.js`);
process.exit(failed > 0 ? 1 : 0);

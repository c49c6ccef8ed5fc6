// PDF.js alone on page 1 of a PDF, in Node with its own canvas: the part of the PDF view's first page
// that no change to the view can take away. Prints one JSON line of milliseconds: `open` (the library,
// the document and page 1 read), `draw` (page 1 drawn on white at the given scale) and `png` (that canvas
// encoded as PNG).
//     node pdfjs_alone.mjs <file.pdf> <scale>

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'app', 'web');
const require = createRequire(join(web, 'package.json'));
const [path, scaleText] = process.argv.slice(2);
const scale = Number(scaleText);
const bytes = new Uint8Array(readFileSync(path));

const started = performance.now();
const pdfjs = await import(require.resolve('pdfjs-dist/legacy/build/pdf.mjs'));
const { createCanvas } = require('@napi-rs/canvas');
const doc = await pdfjs.getDocument({ data: bytes, isEvalSupported: false, standardFontDataUrl: join(web, 'node_modules', 'pdfjs-dist', 'standard_fonts') + '/' }).promise;
const page = await doc.getPage(1);
const opened = performance.now();
const viewport = page.getViewport({ scale });
const canvas = createCanvas(Math.floor(viewport.width), Math.floor(viewport.height));
const context = canvas.getContext('2d');
context.fillStyle = '#fff';
context.fillRect(0, 0, canvas.width, canvas.height);
await page.render({ canvas, canvasContext: context, viewport }).promise;
const drawn = performance.now();
const png = await canvas.encode('png');
const encoded = performance.now();
if (png.length === 0) throw new Error('no PNG');
console.log(JSON.stringify({ open: opened - started, draw: drawn - opened, png: encoded - drawn }));
await doc.destroy();

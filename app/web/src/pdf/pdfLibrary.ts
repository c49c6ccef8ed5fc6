// PDF.js, loaded on first use, with its worker, character maps and standard fonts taken from the
// build: the page never fetches anything from elsewhere, and the content policy allows no eval.

import type * as PdfJs from 'pdfjs-dist';

export type PdfLib = typeof PdfJs;

// The data files are emitted as assets with hashed names; PDF.js asks for them by their plain names.
const CMAPS = import.meta.glob('/node_modules/pdfjs-dist/cmaps/*', { query: '?url', import: 'default' });
const FONTS = import.meta.glob('/node_modules/pdfjs-dist/standard_fonts/*', { query: '?url', import: 'default' });

const KINDS: Record<string, Record<string, () => Promise<unknown>>> = { cMapUrl: CMAPS, standardFontDataUrl: FONTS };
const FOLDERS: Record<string, string> = { cMapUrl: 'cmaps', standardFontDataUrl: 'standard_fonts' };

// Stands in for PDF.js's own fetching by folder address, which hashed asset names would defeat.
export class BundledData {
  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const load = KINDS[kind]?.[`/node_modules/pdfjs-dist/${FOLDERS[kind]}/${filename}`];
    if (!load) throw new Error(`no bundled PDF data ${kind} ${filename}`);
    const response = await fetch(String(await load()));
    if (!response.ok) throw new Error(`bundled PDF data ${filename} could not be read`);
    return new Uint8Array(await response.arrayBuffer());
  }
}

let loading: Promise<PdfLib> | null = null;

export function pdfLibrary(): Promise<PdfLib> {
  loading ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(([lib, worker]) => {
    lib.GlobalWorkerOptions.workerSrc = worker.default;
    return lib;
  });
  return loading;
}

let starting: Promise<PdfJs.PDFWorker> | null = null;

// One worker for every document the page opens, started on first use: starting a worker (fetching and
// compiling its script) takes longer than reading a small PDF, and each thumbnail would pay it again.
// Documents opened on it leave it running when they close.
// A start that failed is not kept: the next document tries again.
export function pdfWorker(): Promise<PdfJs.PDFWorker> {
  if (!starting) {
    const started = pdfLibrary().then((lib) => new lib.PDFWorker());
    started.catch(() => {
      if (starting === started) starting = null;
    });
    starting = started;
  }
  return starting;
}

// The folder the build copies PDF.js's script decoders to under their own names (vite.config.ts): the
// worker imports them by name when an image needs one.
export const DECODERS_FOLDER = 'pdfjs-decoders/';

// The options every document opens with: the bundled data handed over from the page, no eval, and
// no WebAssembly decoders, which the policy would refuse; PDF.js then decodes JBIG2 and JPEG 2000
// images with its script decoders.
export function documentOptions() {
  return {
    isEvalSupported: false,
    useWasm: false,
    useWorkerFetch: false,
    BinaryDataFactory: BundledData,
    cMapUrl: 'bundled/',
    standardFontDataUrl: 'bundled/',
    cMapPacked: true,
    wasmUrl: typeof document === 'undefined' ? undefined : new URL(DECODERS_FOLDER, document.baseURI).href,
  };
}

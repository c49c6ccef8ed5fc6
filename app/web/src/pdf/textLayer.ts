// The selectable text over a page picture: PDF.js's text layer at the page scale, one element per
// text item in item order, with what the line editor later needs to know kept beside the elements.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { TextItem } from 'pdfjs-dist/types/src/display/api';
import { transformed, isTextItem, readTextContent } from './findItems';
import { pdfLibrary, type PdfLib } from './pdfLibrary';

export interface LayerInfo {
  doc: PDFDocumentProxy;
  index: number;
  scale: number;
}

export interface SpanInfo {
  fontName: string;
  // The CSS family PDF.js gives the font, for a face that cannot be loaded.
  fallback: string;
  dir: string;
  // The item's origin in page-picture pixels.
  x: number;
  baseline: number;
}

// Held weakly: the facts go with the elements when a layer is rebuilt.
const layers = new WeakMap<HTMLElement, LayerInfo>();
const texts = new WeakMap<HTMLElement, HTMLElement[]>();
const spans = new WeakMap<HTMLElement, SpanInfo>();

export const layerInfo = (layer: HTMLElement) => layers.get(layer);
export const layerTexts = (layer: HTMLElement) => texts.get(layer) ?? [];
export const spanInfo = (element: HTMLElement) => spans.get(element);

export interface Pending {
  done: Promise<void>;
  cancel: () => void;
}

export function layoutPdfText(doc: PDFDocumentProxy, index: number, scale: number, container: HTMLElement, lib?: PdfLib): Pending {
  let cancelled = false;
  let layer: { cancel: () => void } | null = null;
  const done = (async () => {
    const pdfjs = lib ?? (await pdfLibrary());
    const page = await doc.getPage(index + 1);
    try {
      if (cancelled) return;
      const viewport = page.getViewport({ scale });
      const content = await readTextContent(page);
      if (cancelled) return;
      container.replaceChildren();
      container.style.setProperty('--total-scale-factor', String(scale));
      const builder = new pdfjs.TextLayer({ textContentSource: content, container, viewport });
      layer = builder;
      await builder.render();
      if (cancelled) return;
      const items = content.items.filter(isTextItem);
      const elements = builder.textDivs as HTMLElement[];
      const styles = content.styles as Record<string, { fontFamily?: string }>;
      elements.forEach((element, i) => {
        const item: TextItem | undefined = items[i];
        if (!item || element.textContent !== item.str) return;
        const m = transformed(viewport.transform, item.transform);
        spans.set(element, { fontName: item.fontName, fallback: styles[item.fontName]?.fontFamily ?? 'sans-serif', dir: item.dir, x: m[4], baseline: m[5] });
      });
      layers.set(container, { doc, index, scale });
      texts.set(container, elements);
      container.style.width = `${Math.floor(viewport.width)}px`;
      container.style.height = `${Math.floor(viewport.height)}px`;
      // A drag past the last text ends here, so the selection stays at the end of the page's text.
      const end = document.createElement('div');
      end.className = 'pdf-text-end';
      container.append(end);
    } finally {
      page.cleanup();
    }
  })();
  return {
    done,
    cancel: () => {
      cancelled = true;
      layer?.cancel();
      container.replaceChildren();
    },
  };
}

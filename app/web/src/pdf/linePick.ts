// Reading a line of the shown page for retyping, from the text layer as PDF.js laid it out: the
// pieces' places, the page font as PDF.js loaded it, the letters' spacing and the ink and paper.

import type { LinePick } from '../annotate/editor/annotator';
import { matchFont, type PageFont } from './fontMatch';
import { PLAIN_INK, samplePdfInk } from './inkSample';
import { lineFont } from './lineFont';
import { readLine, type TextPiece } from './lineReading';
import type { PdfLinkBox } from './pageLinks';
import { layerInfo, layerTexts, spanInfo, type LayerInfo } from './textLayer';

const blank = (element: Element) => (element.textContent ?? '').trim() === '';

const turned = (element: HTMLElement) => {
  const dir = spanInfo(element)?.dir ?? 'ltr';
  return element.style.getPropertyValue('--rotate') !== '' || (dir !== 'ltr' && dir !== 'rtl');
};

function characterBoxes(element: HTMLElement): DOMRect[] {
  const node = element.firstChild;
  if (!node || node.nodeType !== Node.TEXT_NODE) return [];
  const range = document.createRange();
  const boxes: DOMRect[] = [];
  for (let i = 0; i < (node.textContent ?? '').length; i++) {
    range.setStart(node, i);
    range.setEnd(node, i + 1);
    boxes.push(range.getBoundingClientRect());
  }
  return boxes;
}

// Screen rectangles turned into the layer's own pixels, which are the page picture's.
function piecesOf(layer: HTMLElement, elements: readonly HTMLElement[]): TextPiece[] {
  const frame = layer.getBoundingClientRect();
  const sx = (parseFloat(layer.style.width) || layer.offsetWidth) / frame.width;
  const sy = (parseFloat(layer.style.height) || layer.offsetHeight) / frame.height;
  const toX = (clientX: number) => (clientX - frame.left) * sx;
  return elements.map((element) => {
    const r = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    // PDF.js sets small text larger and scales it down again: the font size times that factor is the drawn size.
    const shrink = parseFloat(style.getPropertyValue('--min-font-size-inv')) || 1;
    const height = r.height * sy;
    const y = (r.top - frame.top) * sy;
    const span = spanInfo(element);
    return {
      text: element.textContent ?? '', x: toX(r.left), y, width: r.width * sx, height,
      baseline: span?.baseline ?? y + 0.8 * height,
      size: parseFloat(style.fontSize) * shrink || height,
      originX: span?.x ?? null,
      chars: characterBoxes(element).map((c) => ({ left: toX(c.left), right: toX(c.right) })),
    };
  });
}

// The font PDF.js loaded for the page's text layer and drawing, when it still holds it.
async function pageFont(info: LayerInfo, fontName: string | undefined): Promise<PageFont | null> {
  if (!fontName) return null;
  try {
    const objects = (await info.doc.getPage(info.index + 1)).commonObjs;
    return objects.has(fontName) ? (objects.get(fontName) as PageFont) : null;
  } catch {
    return null;
  }
}

// The spacing the page gives the letters beyond the font's own, as a fraction of the size.
function tracking(piece: TextPiece, font: string): number {
  const count = [...piece.text].length;
  if (count < 2 || !(piece.width > 0) || !(piece.size > 0)) return 0;
  const context = document.createElement('canvas').getContext('2d');
  if (!context) return 0;
  context.font = font;
  const measured = context.measureText(piece.text).width;
  if (!(measured > 0)) return 0;
  const value = Math.round(((piece.width - measured) / count / piece.size) * 10_000) / 10_000;
  return Math.abs(value) < 0.0005 ? 0 : Math.max(-0.12, Math.min(0.12, value));
}

export async function readPdfLine(element: HTMLElement, caret: number, links: readonly PdfLinkBox[]): Promise<LinePick | 'turned' | null> {
  const layer = element.closest<HTMLElement>('.pdf-text-layer');
  const info = layer ? layerInfo(layer) : undefined;
  if (!layer || !info || blank(element)) return null;
  if (turned(element)) return 'turned';
  const frame = layer.getBoundingClientRect();
  if (frame.width < 1 || frame.height < 1) return null;
  const others = layerTexts(layer).filter((e) => e === element || (!blank(e) && !turned(e)));
  const pieces = piecesOf(layer, others);
  const read = readLine(pieces, others.indexOf(element), caret, links);
  if (!read) return null;
  const span = spanInfo(element);
  const font = matchFont(await pageFont(info, span?.fontName), span?.fallback || element.style.fontFamily || null);
  const colours = await samplePdfInk(info.doc, info.index, info.scale, read.box).catch(() => PLAIN_INK);
  const line = {
    box: read.box, baseline: read.baseline, text: read.text, family: font.family, bold: font.bold, weight: font.weight,
    italic: font.italic, tracking: 0, paper: colours.paper,
  };
  line.tracking = tracking(read.piece, lineFont(line, read.size));
  return {
    line, size: read.size, color: colours.ink, at: { x: read.x, y: read.baseline - 0.8 * read.size }, caret: read.caret, word: read.word,
  };
}

// The text element under a point of the screen and the caret there: the first character whose middle
// is not left of the point.
export function textAt(layer: HTMLElement, target: EventTarget | null, clientX: number, clientY: number): { element: HTMLElement; caret: number } | null {
  const texts = layerTexts(layer);
  let element = target instanceof HTMLElement && texts.includes(target) ? target : null;
  if (!element) {
    let smallest = Infinity;
    for (const e of texts) {
      const r = e.getBoundingClientRect();
      if (blank(e) || clientX < r.left || clientX > r.right || clientY < r.top || clientY > r.bottom) continue;
      if (r.width * r.height < smallest) {
        smallest = r.width * r.height;
        element = e;
      }
    }
  }
  if (!element) return null;
  const boxes = characterBoxes(element);
  let low = 0;
  let high = boxes.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if ((boxes[mid].left + boxes[mid].right) / 2 < clientX) low = mid + 1;
    else high = mid;
  }
  return { element, caret: low };
}

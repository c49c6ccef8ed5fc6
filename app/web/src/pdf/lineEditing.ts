// Opening a line of the shown PDF page for retyping, from a click, a double-click, the selection or
// a command: the line is read, and when the same picture is still shown the editor opens on it.

import type { Annotator } from '../annotate/editor/annotator';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import { t } from '../i18n';
import { mergedLinks } from './linkNotes';
import { readPdfLine, textAt } from './linePick';
import { loadPdfLinks, type PdfLinkBox } from './pageLinks';
import { layerInfo, layerTexts } from './textLayer';

export interface LineEditing {
  annotator: Pick<Annotator, 'annotations' | 'editPdfLine'>;
  notify: (category: string, text: string) => void;
  // Still showing the picture the line was read from.
  stillShown: () => boolean;
}

// The window's way in: lines are read for the picture shown now, and open only while it still is.
export function lineEditingFor(window: { notifications: { notify: (category: string, text: string) => unknown }; workspace: { current: { path?: unknown } | null } },
  annotator: LineEditing['annotator']): LineEditing {
  const shown = window.workspace.current?.path;
  return { annotator, notify: (category, text) => void window.notifications.notify(category, text), stillShown: () => window.workspace.current?.path === shown };
}

// Read once per document, page and scale; a failed read is not kept.
const linkReads = new WeakMap<PDFDocumentProxy, Map<string, Promise<PdfLinkBox[]>>>();

export function pageLinks(doc: PDFDocumentProxy, index: number, scale: number): Promise<PdfLinkBox[]> {
  let reads = linkReads.get(doc);
  if (!reads) linkReads.set(doc, (reads = new Map()));
  const key = `${index}:${scale}`;
  let read = reads.get(key);
  if (!read) {
    read = loadPdfLinks(doc, index, scale);
    reads.set(key, read);
    read.catch(() => reads.delete(key));
  }
  return read;
}

export async function editLineAt(editing: LineEditing, element: HTMLElement, caret: number, selectWord: boolean): Promise<void> {
  const layer = element.closest<HTMLElement>('.pdf-text-layer');
  const info = layer ? layerInfo(layer) : undefined;
  if (!info) return;
  try {
    const own = await pageLinks(info.doc, info.index, info.scale).catch(() => {
      console.warn('PDF links could not be read');
      return [];
    });
    const pick = await readPdfLine(element, caret, mergedLinks(own, editing.annotator.annotations));
    if (!editing.stillShown() || pick === null) return;
    if (pick === 'turned') {
      editing.notify('pdf', t('This text is turned or not left to right: it can be copied, but not edited.'));
      return;
    }
    window.getSelection()?.removeAllRanges();
    editing.annotator.editPdfLine(pick, selectWord);
  } catch (caught) {
    console.warn('PDF line could not be read for editing', caught);
  }
}

// False when no text lies under the point.
export function editLineAtPoint(editing: LineEditing, layer: HTMLElement, target: EventTarget | null, clientX: number, clientY: number, selectWord: boolean): boolean {
  const at = textAt(layer, target, clientX, clientY);
  if (at) void editLineAt(editing, at.element, at.caret, selectWord);
  return at !== null;
}

// The start of the page text selected in `layer`, as a text element and an offset in its text.
export function selectionStart(layer: HTMLElement | null): { element: HTMLElement; caret: number } | null {
  const selection = window.getSelection();
  if (!layer || !selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const node = range.startContainer;
  const element = (node.nodeType === Node.TEXT_NODE ? node.parentElement : node) as HTMLElement | null;
  if (!element || !layerTexts(layer).includes(element)) return null;
  return { element, caret: node.nodeType === Node.TEXT_NODE ? range.startOffset : 0 };
}

// Tools whose own double-click means something else.
const KEEPS_DOUBLE_CLICK: ReadonlySet<string> = new Set(['text', 'marker', 'stamp', 'pen', 'crop']);
export const doubleClickEdits = (tool: string) => !KEEPS_DOUBLE_CLICK.has(tool);

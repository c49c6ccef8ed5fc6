// Writing an edited PDF: every page the user worked on goes to the core as a page spec, and the core
// writes the whole document anew from the original file. Save writes again where the last write went;
// Export and a first Save ask where, and warn about changes a PDF cannot keep exactly.

import type { DragFile, Json } from '../backend/records';
import { whileClaimed, type DocumentFlows } from '../documents/documentFlows';
import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import type { SavedState } from '../main/dirty';
import { normalisePath } from '../main/listing';
import type { OpenPdf } from './pdfDocuments';
import { loadPdfLinks, type PdfLinkBox } from './pageLinks';
import { hasWork, pageSpec, type PageState, type PdfPageSpec } from './pageSpecs';
import { tKey } from '../i18n/tKey';

export type ReadLinks = (pdf: OpenPdf, index: number, scale: number) => Promise<PdfLinkBox[]>;

const readPageLinks: ReadLinks = (pdf, index, scale) => loadPdfLinks(pdf.proxy, index, scale);

export interface PdfSaveNotes {
  standardFont: number;
  covered: number;
  flattenedPages: number;
  lostChars: number;
}

interface ShownPdf {
  source: string;
  pdf: OpenPdf;
  index: number;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

// The PDF whose page the window shows, while the window keeps it open.
export function shownPdf(flows: Pick<DocumentFlows, 'controller'>): ShownPdf | null {
  const path = flows.controller.workspace.current?.path;
  const page = flows.controller.pdfs.pageOf(typeof path === 'string' ? path : null);
  return page?.document ? { source: page.pdf, pdf: page.document, index: page.index } : null;
}

interface Written {
  specs: PdfPageSpec[];
  states: Map<string, PageState>;
}

// Specs for the pages that hold work: the shown one from the editor, the others from their kept histories.
async function pageSpecs(flows: Pick<DocumentFlows, 'controller' | 'annotator'>, { pdf }: ShownPdf, readLinks: ReadLinks): Promise<Written> {
  const { workspace, pdfs } = flows.controller;
  const shown = workspace.current?.path;
  const states = new Map<string, PageState>();
  const specs: PdfPageSpec[] = [];
  for (const path of pdf.pages) {
    const info = pdfs.pages.get(path);
    if (!info) continue;
    const present = path === shown ? flows.annotator.snapshot().present : null;
    const state: PageState = present
      ? { annotations: present.list, crop: present.crop, editedDocId: typeof present.image?.docId === 'number' ? present.image.docId : null }
      : (workspace.stateOf(path) as unknown as PageState);
    states.set(path, state);
    if (path === shown || hasWork(state)) specs.push(await pageSpec(info.index, path, state, () => readLinks(pdf, info.index, info.scale)));
  }
  return { specs, states };
}

const KINDS = [
  ['edited', tKey('Saved as a picture (text can no longer be selected or searched): image edits such as rotation or adjustments')],
  ['obscured', tKey('Saved as a picture (text can no longer be selected or searched): obscured areas, so the hidden content is removed')],
  ['crop', tKey('Cropped areas are only hidden: the cut-off part of the page stays inside the PDF')],
] as const;

const kindOf = (spec: PdfPageSpec) =>
  spec.docId !== null ? 'edited' : spec.annotations.some((a) => a.kind === 'redaction') ? 'obscured' : spec.crop !== null ? 'crop' : null;

// The warning about pages a PDF cannot keep as they are shown, or null when every page keeps.
export function inexactQuestion(specs: readonly PdfPageSpec[]): Confirmation | null {
  const lines = KINDS.flatMap(([kind, text]) => {
    const pages = specs.filter((s) => kindOf(s) === kind).map((s) => s.index + 1);
    if (pages.length === 0) return [];
    const where = pages.length === 1 ? t('Page {pages}', { pages: pages[0] }) : t('Pages {pages}', { pages: pages.join(', ') });
    return [`${t(text)} — ${where}`];
  });
  if (lines.length === 0) return null;
  return {
    title: t('Some changes will not be kept exactly'),
    message: lines.join('\n'),
    buttons: [{ id: 'cancel', label: t('Cancel') }, { id: 'export', label: t('Export anyway'), kind: 'primary' }],
    cancelId: 'cancel',
    focusId: 'export',
  };
}

const NOTE_LINES: readonly [keyof PdfSaveNotes, string][] = [
  ['standardFont', tKey('Lines set in a similar standard font, as the page font lacks some of the letters: {n}')],
  ['covered', tKey('Lines whose old text could not be removed from the page and is covered instead: {n}')],
  ['flattenedPages', tKey('Pages saved as pictures (obscured or edited pictures), where text is no longer text: {n}')],
  ['lostChars', tKey('Characters no font could write, saved as ?: {n}')],
];

// What the user should know of how the text was written, or null when it all went in exactly.
export function notesDetail(notes: PdfSaveNotes): string | null {
  const count = (key: keyof PdfSaveNotes) => (Number.isFinite(notes[key]) ? notes[key] : 0);
  const lines = NOTE_LINES.filter(([key]) => count(key) > 0).map(([key, text]) => t(text, { n: count(key) }));
  if (lines.length === 0) return null;
  // A cover hides the old words only from the eye: copying or searching the file still finds them.
  if (count('covered') > 0) lines.push(t('A covered line still holds its old text inside the file: anyone with the file can copy it.'));
  return lines.join('\n');
}

const withPdfExtension = (path: string) => (/\.pdf$/i.test(path) ? path : `${path}.pdf`);

function proposedPath(source: string): string {
  const folder = source.slice(0, source.length - fileName(source).length);
  return `${folder}${fileName(source).replace(/\.pdf$/i, '')}-annotated.pdf`;
}

// `forced`: the export sheet's choice, which always asks; Save asks only the first time.
export async function savePdf(flows: DocumentFlows, options: { forced: boolean }, readLinks: ReadLinks = readPageLinks): Promise<void> {
  const shown = shownPdf(flows);
  if (!shown) return;
  await whileClaimed(flows.controller, () => writePdf(flows, shown, options.forced, readLinks));
}

async function writePdf(flows: DocumentFlows, shown: ShownPdf, forced: boolean, readLinks: ReadLinks): Promise<void> {
  const { controller, calls } = flows;
  const { source, pdf } = shown;
  const { specs, states } = await pageSpecs(flows, shown, readLinks);
  if (forced || pdf.out === null) {
    const question = inexactQuestion(specs);
    if (question && (await controller.dialogs.ask(question)) !== 'export') return;
  }
  let out = forced ? null : pdf.out;
  const asked = out === null;
  if (out === null) {
    let chosen: string | null;
    try {
      chosen = await calls.pickPdfSavePath(pdf.out ?? proposedPath(source));
    } catch (caught) {
      controller.reportError(caught);
      return;
    }
    if (typeof chosen !== 'string' || chosen === '') return;
    out = withPdfExtension(chosen);
  }
  // The pages shown here and every later save are read from the original: it must stay as it is.
  if (normalisePath(out) === normalisePath(source)) {
    controller.notifications.notify('pdf', t('The edited PDF cannot be written over the PDF it comes from'),
      t('Choose another name: the pages shown here are read from “{name}”.', { name: fileName(source) }));
    return;
  }
  let notes: PdfSaveNotes;
  try {
    controller.workspace.noteWrite(out);
    notes = (await calls.exportPdf(source, specs as unknown as Json[], out)) as unknown as PdfSaveNotes;
  } catch (caught) {
    controller.reportError(caught);
    return;
  } finally {
    controller.workspace.noteWrite(out);
  }
  pdf.out = out;
  for (const [path, state] of states) {
    controller.workspace.markSaved(path, state as unknown as SavedState);
  }
  if (asked) controller.notifications.notify('save', t('Saved'), out);
  const detail = notesDetail(notes);
  if (detail !== null) controller.notifications.notify('pdf', t('Some edited text could not be saved exactly'), detail);
}

// The whole edited PDF as a file to drag into another program, under the PDF's own name.
type DragFlows = Pick<DocumentFlows, 'controller' | 'annotator'> & { calls: Pick<DocumentFlows['calls'], 'preparePdfDrag'> };

export async function preparePdfDrag(flows: DragFlows, readLinks: ReadLinks = readPageLinks): Promise<DragFile | null> {
  const shown = shownPdf(flows);
  if (!shown) return null;
  try {
    return await flows.controller.whileBusy(async () => {
      const { specs } = await pageSpecs(flows, shown, readLinks);
      return flows.calls.preparePdfDrag(shown.source, specs as unknown as Json[], fileName(shown.source));
    });
  } catch (caught) {
    flows.controller.reportError(caught);
    return null;
  }
}

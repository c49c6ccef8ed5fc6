// Save As / Export: the export sheet is asked what to write and where to send it, then the flow does
// what the answer says.

import { extensionOf } from '../backend/fileTypes';
import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import type { ImageSummary } from '../backend/records';
import { saveAnnotatedMedia } from '../media/annotatedMediaSave';
import { isAdvancedMode } from './advancedMode';
import { annotationRecords, optionRecord, padRecord, whileClaimed, type DocumentFlows } from './documentFlows';
import type { ExtraOption, SendTarget, SheetAnswer, SheetDestination, SheetRequest } from './exportSheet';
import { isTransparent, type ExportSnapshot } from './exportSnapshot';
import { DEFAULT_PREFERENCES, exportOptions, formatOfPath, readExportPreferences, recommendedFormat } from './formats';
import { saveLayered } from './layeredSave';
import { chooseAndWrite, statOf } from './pictureWrite';
import { isMoving, isPdfPage, ownFileOf } from './pictureKinds';
import { shownSubject, stillShown, type SaveSubject } from './saveSubject';
import { savePdf, shownPdf } from '../pdf/savePdf';

const positive = (value: unknown, fallback: number) => (typeof value === 'number' && value >= 1 ? Math.floor(value) : fallback);

function destinationOf(flows: DocumentFlows, shown: ImageSummary): SheetDestination {
  const { workspace } = flows.controller;
  const pdf = shownPdf(flows);
  if (pdf) return { kind: 'pdfPage', page: pdf.index + 1, pageCount: pdf.pdf.pages.length };
  if (isPdfPage(shown)) return { kind: 'pdfPage', page: positive(shown.page, 1), pageCount: positive(shown.pageCount, 1) };
  if (isMoving(workspace, shown)) return { kind: 'animation', extension: extensionOf(String(shown.path ?? '')) || String(shown.format) };
  return { kind: 'picture' };
}

function extrasOf(flows: DocumentFlows, shown: ImageSummary, destination: SheetDestination, snapshot: ExportSnapshot): ExtraOption[] {
  const sourceSize = async () => {
    const stat = await statOf(flows, String(shown.path ?? ''));
    return typeof stat === 'object' ? stat.size : 0;
  };
  const extras: ExtraOption[] = [];
  if (destination.kind === 'pdfPage') {
    extras.push({
      id: 'pdf', label: 'PDF', fixedSize: null, estimate: null,
      note: destination.pageCount > 1 ? t('The whole PDF is written, every page with its annotations.') : null,
    });
  }
  if (destination.kind === 'animation') {
    extras.push({
      id: 'animation', label: destination.extension.toUpperCase(), fixedSize: null, estimate: sourceSize,
      note: t('The animation keeps its format; annotations are drawn on every frame.'),
    });
  }
  extras.push({
    id: 'lorvane', label: t('Lorvane document (.lorvane)'), fixedSize: null,
    note: t('Keeps the picture and every annotation editable.'),
    estimate: async () => (await estimateOf(flows, snapshot)({ format: 'ora' })) + (await sourceSize()),
  });
  return extras;
}

const estimateOf = (flows: DocumentFlows, snapshot: ExportSnapshot): SheetRequest['estimate'] => (options) =>
  flows.calls.estimateExport(snapshot.docId, annotationRecords(snapshot.annotations), snapshot.crop, optionRecord(exportOptions({
    format: options.format, quality: options.quality ?? DEFAULT_PREFERENCES.quality,
    lossless: options.lossless ?? DEFAULT_PREFERENCES.lossless, compress: options.compress ?? DEFAULT_PREFERENCES.compress,
  })), padRecord(snapshot));

function socialQuestion(site: string): Confirmation {
  return {
    title: t('Share on {site}', { site }),
    message: [
      t('Lorvane cannot attach a picture to a web post by itself, so:'),
      t('1. The picture is copied to the clipboard.'),
      t('2. {site} opens in your browser.', { site }),
      t('3. Click in the new post and press {keys} to paste.', { keys: 'Ctrl+V' }),
      t('4. Publish your post.'),
    ].join('\n'),
    buttons: [
      { id: 'cancel', label: t('Cancel') },
      { id: 'share', label: t('Copy and open {site}', { site }), kind: 'primary' },
    ],
    cancelId: 'cancel',
  };
}

const onlyThisPage = (page: number, count: number): Confirmation => ({
  title: t('Export only this page?'),
  message: t('Only page {page} of {count} is exported as a picture. To keep every page, export a PDF.', { page, count }),
  buttons: [
    { id: 'cancel', label: t('Cancel') },
    { id: 'page', label: t('Export page'), kind: 'primary' },
  ],
  cancelId: 'cancel',
});

const cloudFolderOf = (target: SendTarget | undefined) => (target?.group === 'cloud' ? target.id.slice('cloud:'.length) : null);

export async function exportSheetFlow(flows: DocumentFlows): Promise<void> {
  const { controller, annotator, calls } = flows;
  const subject = shownSubject(controller.workspace, annotator);
  if (!subject || controller.busy) return;
  const { shown, snapshot } = subject;
  const destination = destinationOf(flows, shown);
  const source = ownFileOf(shown);
  const transparent = isTransparent(annotator, snapshot);
  const request: SheetRequest = {
    destination,
    extras: extrasOf(flows, shown, destination, snapshot),
    preferences: await readExportPreferences(calls.prefGet),
    recommended: destination.kind === 'pdfPage' ? 'pdf' : destination.kind === 'animation' ? 'animation' : recommendedFormat(source, transparent),
    advanced: isAdvancedMode(),
    width: snapshot.width,
    height: snapshot.height,
    cropped: snapshot.crop !== null,
    transparent,
    annotated: snapshot.pictureAnnotations.length > 0,
    oraSource: source !== null && formatOfPath(source) === 'ora',
    estimate: estimateOf(flows, snapshot),
    // Offered as they come: a slow or failing source leaves the sheet usable.
    targets: flows.targets().catch(() => []),
  };
  const answer = await flows.askSheet(request);
  if (answer) await act(flows, answer, destination, subject);
}

async function act(flows: DocumentFlows, answer: SheetAnswer, destination: SheetDestination, subject: SaveSubject): Promise<void> {
  const { controller } = flows;
  const { send, extra } = answer;
  if (send?.group === 'social' && (await controller.dialogs.ask(socialQuestion(send.label))) !== 'share') return;
  if (send && send.group !== 'cloud') {
    await flows.send(send, answer).catch((caught: unknown) => controller.reportError(caught));
    return;
  }
  if (extra) {
    if (send) return;
    if (extra === 'lorvane') await saveLayered(flows, { dialog: true });
    else if (extra === 'animation') await saveAnnotatedMedia(flows);
    else await savePdf(flows, { forced: true });
    return;
  }
  const { format, quality, lossless, compress } = answer;
  await whileClaimed(controller, async () => {
    if (!stillShown(flows, subject)) return;
    if (destination.kind === 'pdfPage' && destination.pageCount > 1
      && (await controller.dialogs.ask(onlyThisPage(destination.page, destination.pageCount))) !== 'page') return;
    await chooseAndWrite(flows, subject, { format, quality, lossless, compress }, cloudFolderOf(send));
  });
}

// The commands of the document window as it stands: the state the registry reads and what each id
// does here. Every command the registry lists has its body in `runs`; the registry walk test holds
// the few whose view is still to come.

import { cutAnnotations, type ClipboardContext } from '../annotate/editor/clipboardActions';
import type { Annotator } from '../annotate/editor/annotator';
import { TOOLS } from '../annotate/editor/style';
import { isLinkNote } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import type { CaptureLayer } from '../capture/captureLayer';
import { clearAnnotations } from '../commands/clearAnnotations';
import type { CommandHost } from '../commands/useCommandLayer';
import { clearRecents } from '../browse/clearRecents';
import type { CommandState } from '../commands/registry';
import { waitFor, type DocumentFlows, type SheetSeam } from '../documents/documentFlows';
import { exportSheetFlow } from '../documents/exportFlow';
import { saveLayered } from '../documents/layeredSave';
import { isAdvancedMode } from '../documents/advancedMode';
import { DESKTOP_PICTURE } from '../documents/shareToService';
import { save } from '../documents/saveDispatch';
import { setTheme, storedTheme } from '../theme';
import type { WheelMode } from '../viewer/wheel';
import { copyFromWindow } from './copyChain';
import { listingSteps, steppedIndex } from './listing';
import { PAGE_INPUT_ID } from '../pdf/PageInput';
import { addLinkToSelection, editMenuLine, editSelectedLine, linkRuns, pageTextSelected } from '../pdf/selectionCommands';
import { lineEditingFor } from '../pdf/lineEditing';
import { hasPageStrip } from '../pdf/pdfInFolder';
import { selectAllPageText } from '../pdf/pageTextSelection';
import { paste, pasteNewPicture } from './pastePicture';
import type { PanelTab } from './sidePanel';
import type { SupportLayer } from '../support/supportLayer';
import type { WindowController } from './windowController';
import type { EditTools } from '../edit/editTools';
import { IMAGE_COMMANDS } from '../edit/imageCommands';
import { plainImageReason, plainMediaRuns, type PlainMediaDeps } from '../media/plainMediaFlows';
import { annotatableImageReason, annotatableMediaRuns, type MediaEditDeps } from '../media/mediaEdits';
import type { TextRecognition } from '../edit/textRecognition';
import { clearPixels, copyPixels, cutPixels, type PixelContext } from '../edit/pixelActions';

export interface WindowActions {
  togglePanel: (tab: PanelTab) => void;
  zoomTo: (percent: number | 'fit') => void;
  zoomStep: (direction: 1 | -1) => void;
  // A sharing service of the Share menu by its title, or "@desktop" for the desktop picture.
  share: (service: string) => void;
  // The export sheet, the send action and its targets, as the window's views provide them.
  sheet: SheetSeam;
  // A long job's progress box is up: modal, as a sheet is.
  progressShown: boolean;
  support: SupportCommands;
  openSettings: () => void;
  wheel: WheelMode;
  setWheel: (mode: WheelMode) => void;
  capture: CaptureLayer;
  // The thumbnail grid: open, it covers the stage.
  grid: { open: boolean; toggle: () => void };
  edits: EditTools;
  // The picture's recognised words: their text while some are selected.
  words: Pick<TextRecognition, 'text' | 'copy'>;
  // Set while the plain media view shows: it takes over the turns, undo, copy and saves.
  plainMedia?: PlainMediaDeps | null;
  // Set while the shown picture is an animation or a video: its turns and flips make a new media file.
  mediaEdits?: MediaEditDeps | null;
}

export type SupportCommands = Pick<SupportLayer, 'sendFeedback' | 'checkForUpdates' | 'copyDiagnostics' | 'showLog' | 'showAbout' | 'updatesSupported'>;

type CaptureState = 'captureModes' | 'recordModes' | 'shortcuts' | 'sizedWindows' | 'screenChoice' | 'recent';

const IDLE_STATE: Omit<CommandState, 'picture' | 'covered' | 'selected' | 'annotations' | 'canUndo' | 'canRedo' | 'listing' | 'wheel' | 'theme'
  | 'feedback' | 'updates' | 'diagnostics' | 'log' | 'imageCommands' | CaptureState | RecoveryState> = {
  pdfPage: false, pdfTextSelected: false, findMatches: false, advanced: false,
  lastOpened: null,
};

// What the commands read of the capture layer.
function captureState(capture: CaptureLayer): Pick<CommandState, CaptureState> {
  const { capabilities } = capture;
  return {
    captureModes: capabilities?.modes ?? [], recordModes: capabilities?.videoModes ?? [], shortcuts: capture.shortcuts ?? {},
    sizedWindows: capabilities?.sizedWindow === true, screenChoice: capture.screenChoice, recent: capture.offeredRecents,
  };
}

type RecoveryState = 'sessions' | 'restoring' | 'dirty';

// The sessions earlier runs left behind: each restores on its own, all at once, or all go.
function recoveryCommands(controller: WindowController): { state: Pick<CommandState, RecoveryState>; runs: Record<string, () => void> } {
  const { recovery } = controller;
  const ids = recovery.sessions.map((s) => s.id);
  const runs: Record<string, () => void> = Object.fromEntries(ids.map((id) => [`recover.${id}`, () => void recovery.restore([id])]));
  runs['recover.all'] = () => void recovery.restore(ids);
  runs['recover.discard'] = () => void recovery.discard(ids);
  return {
    state: { sessions: recovery.sessions, restoring: recovery.restoring, dirty: controller.workspace.dirtyDocuments().length > 0 },
    runs,
  };
}

// The editor undoes while it can. ⌘Z brings back what a capture, a paste or a close replaced only while
// the replacing picture was never worked on (no steps to undo or redo) and the key is not held: holding
// ⌘Z must stop at the picture's first state, not throw the picture and its redo steps away.
function windowUndo(controller: WindowController, annotator: Annotator, redo: boolean, held = false): void {
  if (controller.refusedWhileEditing()) return;
  if (redo) annotator.redo();
  else if (annotator.canUndo || annotator.canRedo || held || !controller.workspace.canUndoReplacement()) annotator.undo();
  else controller.workspace.undoReplacement();
}

// The shown picture against one the user picks.
function compareWithChosen(controller: WindowController, backend: Backend): void {
  const current = controller.workspace.current;
  if (!current || typeof current.path !== 'string') return;
  const shown = current.path;
  void backend.pickFile().then(
    (chosen) => (chosen === null ? undefined : controller.comparison.compare(shown, chosen)),
    (caught: unknown) => controller.reportError(caught),
  );
}

export function clearWithToast(controller: WindowController, annotator: Annotator): void {
  clearAnnotations(() => annotator.clear(), (category, text, detail) => void controller.notifications.notify(category, text, detail));
}

export function windowCommandHost(controller: WindowController, backend: Backend, annotator: Annotator, actions: WindowActions): CommandHost {
  const failed = (caught: unknown) => controller.reportError(caught);
  const clipboard: ClipboardContext = {
    annotator, backend, notifications: controller.notifications, reportError: failed, viewCentre: () => annotator.viewCentre,
  };
  const picture = controller.workspace.current !== null;
  const selected = annotator.selectedIds.length;
  const browsing = controller.workspace.browsing;
  const shownPath = typeof controller.workspace.current?.path === 'string' ? controller.workspace.current.path : null;
  const pdfPage = controller.pdfs.pageOf(shownPath);
  const stepPageTo = (page: number) => {
    if (shownPath !== null) void controller.pdfs.goTo(shownPath, page);
  };
  const stepPage = (by: 1 | -1) => {
    if (pdfPage && shownPath !== null) void controller.pdfs.goTo(shownPath, pdfPage.index + by);
  };
  const pdfFolder = controller.pdfFolder.context;
  const step = (by: 1 | -1) => {
    const index = steppedIndex(controller.browsed, by);
    if (index !== null) void controller.openBrowsed(index);
  };
  const flows: DocumentFlows = { controller, annotator, calls: backend, wait: waitFor, ...actions.sheet };
  const tools = Object.fromEntries(TOOLS.map((tool) => [`tool.${tool.id}`, () => annotator.setTool(tool.id)]));
  const wheels = Object.fromEntries((['auto', 'zoom', 'pan'] as const).map((mode) => [`wheel.${mode}`, () => actions.setWheel(mode)]));
  const themes = Object.fromEntries((['system', 'light', 'dark'] as const).map((theme) => [`theme.${theme}`, () => setTheme(theme)]));
  const recovery = recoveryCommands(controller);
  const { edits } = actions;
  const pixels: PixelContext = { annotator, tools: edits, calls: backend, notifications: controller.notifications, reportError: failed };
  const images = Object.fromEntries(IMAGE_COMMANDS.map((c) => [`image.${c.id}`, () => edits.run(c.id)]));
  const plainMedia = actions.plainMedia ?? null;
  const mediaEdits = actions.mediaEdits ?? null;
  const displayedPath = String((annotator.displayDoc ?? controller.workspace.current)?.path ?? '');
  const imageReason = (id: string) => {
    if (plainMedia) return plainImageReason(id);
    const media = mediaEdits?.media.infoOf(displayedPath);
    return (media && annotatableImageReason(id, media, controller.busy)) ?? edits.disabledReason(id);
  };
  const runs: Record<string, () => void> = {
    ...recovery.runs,
    ...tools,
    ...wheels,
    ...themes,
    ...actions.capture.commandRuns(),
    ...images,
    'edit.undo': () => windowUndo(controller, annotator, false),
    'edit.redo': () => windowUndo(controller, annotator, true),
    'file.copy': () => void copyFromWindow(clipboard, controller, backend, {
      words: actions.words.text === null ? null : () => actions.words.copy(), pixels: () => copyPixels(pixels),
    }),
    'edit.cut': () => void (selected > 0 ? cutAnnotations(clipboard) : cutPixels(pixels)),
    'pixels.delete': () => void clearPixels(pixels),
    'edit.paste': () => void paste(clipboard, controller, backend),
    'edit.pasteReplace': () => void pasteNewPicture(controller, backend),
    'file.newFromClipboard': () => void pasteNewPicture(controller, backend),
    'edit.clear': () => clearWithToast(controller, annotator),
    'view.nextPage': () => stepPage(1),
    'view.prevPage': () => stepPage(-1),
    'view.goToPage': () => document.getElementById(PAGE_INPUT_ID)?.focus(),
    'edit.find': () => {
      controller.pdfs.find.show();
      document.querySelector<HTMLInputElement>('.lv-pdf-find input')?.select();
    },
    'edit.pdfText': () => editSelectedLine(lineEditingFor(controller, annotator)),
    'pageText.editLine': () => editMenuLine(lineEditingFor(controller, annotator)),
    'edit.pdfLink': () => addLinkToSelection(controller.pdfs, shownPath),
    ...linkRuns({
      pdfs: controller.pdfs, picture: shownPath, annotator, copy: (text) => backend.writeClipboardText(text),
      opener: {
        goToPage: (page) => stepPageTo(page), openUrl: (url) => backend.openUrl(url), reportError: failed,
        notify: (category, text, detail) => void controller.notifications.notify(category, text, detail),
      },
    }),
    'edit.findNext': () => controller.pdfs.find.step(1),
    'edit.findPrevious': () => controller.pdfs.find.step(-1),
    'listing.next': () => step(1),
    'listing.previous': () => step(-1),
    'filmstrip.show': () => controller.showFilmstrip(true),
    'filmstrip.hide': () => controller.showFilmstrip(false),
    'pageStrip.open': () => controller.pdfFolder.setStripOpen(true),
    'pageStrip.close': () => controller.pdfFolder.setStripOpen(false),
    // On a PDF page with nothing selected, all of the page's text; else every annotation.
    'arrange.selectAll': () => {
      if (!(pdfPage && annotator.tool === 'select' && selected === 0 && selectAllPageText())) annotator.selectAll();
    },
    'arrange.duplicate': () => annotator.duplicateSelected(),
    'arrange.delete': () => annotator.deleteSelected(),
    'arrange.front': () => annotator.arrange('front'),
    'arrange.forward': () => annotator.arrange('forward'),
    'arrange.backward': () => annotator.arrange('backward'),
    'arrange.back': () => annotator.arrange('back'),
    'arrange.rotateLeft': () => annotator.rotateSelected(-90),
    'arrange.rotateRight': () => annotator.rotateSelected(90),
    'arrange.resetRotation': () => annotator.resetRotation(),
    'arrange.straighten': () => annotator.straightenSelected(),
    'annotation.editText': () => annotator.editSelectedText(),
    'panel.filmstrip': () => controller.showFilmstrip(!browsing.filmstrip),
    'view.compare': () => compareWithChosen(controller, backend),
    'file.clearRecents': () => void clearRecents(controller, {
      clear: () => actions.capture.clearRecents(), forgetLastOpened: () => controller.forgetLastOpened(),
      calls: { recoveryDiscard: (id) => controller.recovery.discard([id]) }, sessionIds: controller.recovery.sessions.map((s) => s.id),
    }),
    'panel.stickers': () => actions.togglePanel('stickers'),
    'window.history': () => actions.togglePanel('history'),
    'file.save': () => void save(flows),
    'file.saveAs': () => void exportSheetFlow(flows),
    'file.saveDocument': () => void saveLayered(flows, { dialog: true }),
    'file.open': () => void backend.pickFiles().then((paths) => controller.openPaths(paths), failed),
    'file.openFolder': () => void backend.pickFolder().then((path) => (path === null ? undefined : controller.openPath(path)), failed),
    'file.close': () => controller.closeImage(),
    'file.reopenLast': () => void controller.reopenLast(),
    'file.closeWindow': () => void controller.closeWindow(),
    'window.fill': () => void backend.toggleFillScreen().catch(failed),
    'window.center': () => void backend.centerWindow().catch(failed),
    'window.fullscreen': () => void backend.toggleFullscreen().catch(failed),
    'window.notifications': () => actions.togglePanel('notifications'),
    'view.inspector': () => actions.togglePanel('info'),
    'app.settings': actions.openSettings,
    'view.fit': () => actions.zoomTo('fit'),
    'view.actual': () => actions.zoomTo(100),
    'view.zoomIn': () => actions.zoomStep(1),
    'view.zoomOut': () => actions.zoomStep(-1),
    'view.grid': () => actions.grid.toggle(),
    [`share.${DESKTOP_PICTURE}`]: () => actions.share(DESKTOP_PICTURE),
    'help.feedback': () => actions.support.sendFeedback('idea'),
    'app.checkUpdates': () => void actions.support.checkForUpdates(),
    'help.copyDiagnostics': () => void actions.support.copyDiagnostics(),
    'help.showLog': () => void actions.support.showLog(),
    'app.about': () => actions.support.showAbout(true),
    ...(mediaEdits ? annotatableMediaRuns(mediaEdits, () => annotator.displayDoc ?? controller.workspace.current) : {}),
    ...(plainMedia ? plainMediaRuns(plainMedia) : {}),
  };
  const mediaUndo = plainMedia !== null && (plainMedia.media.plain?.display.undo.length ?? 0) > 0;
  return {
    state: {
      ...IDLE_STATE, pdfPage: pdfPage !== null, pdfTextSelected: pdfPage !== null && pageTextSelected(), findMatches: controller.pdfs.find.matches.length > 0, ...captureState(actions.capture), ...recovery.state, advanced: isAdvancedMode(), picture: picture || plainMedia !== null, covered: controller.comparison.pair !== null || actions.grid.open,
      listing: browsing.listing !== null, wheel: actions.wheel, theme: storedTheme(), selected, lastOpened: controller.lastOpened.resumable?.path ?? null,
      annotations: annotator.annotations.filter((a) => !isLinkNote(a)).length,
      imageCommands: IMAGE_COMMANDS.map((c) => ({ ...c, reason: imageReason(c.id) })),
      feedback: true, updates: actions.support.updatesSupported, diagnostics: true, log: true,
      canUndo: mediaUndo || annotator.canUndo || (!annotator.canRedo && controller.workspace.canUndoReplacement()), canRedo: annotator.canRedo,
    },
    scene: {
      sheetOpen: controller.dialogs.open || actions.progressShown || edits.mode !== null || edits.resizing, pdfSelectMode: false, pageTextSelected: false, findBarOpen: pdfPage !== null && controller.pdfs.find.open,
      transferring: controller.busy, editingText: annotator.editor !== null,
      annotationsSelected: selected > 0, pixelSelection: annotator.pixelSelection !== null, listing: listingSteps(controller.browsed), pdfFromFolder: hasPageStrip(pdfFolder), filmstripShown: browsing.filmstrip,
      selectTool: annotator.tool === 'select', cropDraft: picture && annotator.tool === 'crop', pageStripOpen: hasPageStrip(pdfFolder) && pdfFolder.stripOpen,
    },
    perform: (id) => runs[id]?.(),
    editing: annotator.isEditing,
    busy: controller.busy,
    captureShortcuts: actions.capture.shortcuts,
    keysHeld: actions.capture.sheetOpen,
    share: actions.share,
    openPath: (path) => void controller.openPath(path),
    windowUndo: (redo, held) => (plainMedia && !redo ? runs['edit.undo']() : windowUndo(controller, annotator, redo, held)),
    toast: (reason) => void controller.notifications.notify('app', reason),
    onMenuCommand: (take) => backend.onMenuCommand(take),
  };
}

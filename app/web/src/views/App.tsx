// The document window: title bar, error banner, the tool palette, the option band over the stage with
// the picture viewer and its editor (or the empty start screen), the side panel, the filmstrip, the
// status bar, the toasts and the queued confirmations, over the window's controller.

import { useEffect, useReducer, useRef, useState, useSyncExternalStore, type RefObject } from 'react';
import type { Backend } from '../backend/client';
import { t, useMenuLabels } from '../i18n';
import { ConfirmDialog } from '../main/ConfirmDialog';
import { PasswordSheet } from '../pdf/PasswordSheet';
import { PageInput } from '../pdf/PageInput';
import { PdfTextLayer } from '../pdf/PdfTextLayer';
import { FindBar } from '../pdf/FindBar';
import { PdfFirstPage } from '../pdf/PdfFirstPage';
import { PdfUnderlay } from '../pdf/PdfUnderlay';
import { doubleClickEdits, lineEditingFor } from '../pdf/lineEditing';
import { LinkEditorHost } from '../pdf/LinkEditorHost';
import { PdfLinkLayer } from '../pdf/PdfLinkLayer';
import { ErrorBanner } from '../main/ErrorBanner';
import { ExportSheet } from '../documents/ExportSheet';
import { SendTargets } from '../documents/sendTargets';
import { copyAvailability } from '../main/copyFlattened';
import { TitleBarDrag } from '../main/titleBarDrag';
import { TitleBar } from '../main/TitleBar';
import { WindowController } from '../main/windowController';
import { keyOf } from '../main/workspace';
import { ownFileOf } from '../documents/pictureKinds';
import { WindowEdges } from '../main/WindowEdges';
import { Filmstrip } from '../main/Filmstrip';
import { StatusBar, ZOOM_STEPS, type ZoomChoice } from '../main/StatusBar';
import type { ImageSummary } from '../backend/records';
import { SidePanel } from '../main/SidePanel';
import { readPanel, togglePanelTab, writePanel, type PanelState, type PanelTab } from '../main/sidePanel';
import { ToastStack } from '../notify/ToastStack';
import { canvasBindings, EditorLayer } from '../annotate/editor/EditorLayer';
import { HistoryPanel } from '../annotate/editor/HistoryPanel';
import { useAnnotator, type WindowEditor } from '../annotate/editor/useAnnotator';
import type { SizeKey } from '../annotate/editor/style';
import { editorHost } from '../annotate/palette/editorHost';
import { OptionBar } from '../annotate/palette/OptionBar';
import { StampPreview } from '../annotate/palette/StampPreview';
import { Stickers } from '../annotate/palette/Stickers';
import { ToolPalette } from '../annotate/palette/ToolPalette';
import { insideShell } from '../shell/pageApi';
import { Eyedropper } from '../viewer/Eyedropper';
import { Viewer, type ViewerHandle, type ViewerProps } from '../viewer/Viewer';
import { CompareView } from '../viewer/CompareView';
import { readWheelMode, storeWheelMode, type WheelMode } from '../viewer/wheel';
import { useCommandLayer } from '../commands/useCommandLayer';
import { ToolHintsPanel } from '../commands/ToolHintsPanel';
import type { MenuEntry } from '../commands/ContextMenu';
import { listingMenuEntries, stageMenuEntries } from '../main/windowMenus';
import { addLinkToSelection, editSelectedLine, pdfStage } from '../pdf/selectionCommands';
import { clearWithToast, windowCommandHost } from '../main/windowCommands';
import { ProgressBox, useProgressShown } from '../main/ProgressBox';
import type { DocumentWindow } from '../documents/documentWindow';
import { waitFor, type DocumentFlows, type SheetSeam } from '../documents/documentFlows';
import { saveBeforeLeaving } from '../main/saveBeforeLeaving';
import { canPrepareDrag, dragLabel, prepareDragFile } from '../documents/dragFile';
import { DEFAULT_PREFERENCES, readDragFormat } from '../documents/formats';
import { ProgressRunner } from '../documents/progressRunner';
import { shareToService } from '../documents/shareToService';
import { sendToTarget } from '../documents/sendAction';
import { BugButton } from '../support/BugButton';
import { SupportViews } from '../support/SupportViews';
import { supportWindow } from '../support/supportWindow';
import { useSupport } from '../support/useSupport';
import { advancedMode, markDocument } from '../documents/advancedMode';
import { useKeysShown } from '../main/shortcutTip';
import { SettingsSheet } from '../settings/SettingsSheet';
import { AdvancedSwitch, StageSwitches } from '../settings/ViewSwitches';
import { CaptureButton } from '../capture/CaptureButton';
import { CaptureSheets } from '../capture/CaptureSheets';
import { CaptureStatus } from '../capture/CaptureStatus';
import { useCaptureLayer } from '../capture/useCaptureLayer';
import { FolderStrips } from '../browse/FolderStrips';
import { PdfFolderStrip, PdfPageStrip } from '../pdf/PdfFolderStrips';
import type { Browsing } from '../main/listing';
import { newBlankPicture } from '../browse/newBlankPicture';
import { StartScreen } from '../browse/StartScreen';
import { useFolderBrowser } from '../browse/useFolderBrowser';
import { pasteNewPicture } from '../main/pastePicture';
import { useSelfTest } from '../selftest/useSelfTest';
import { RecoveredBanner } from '../recovery/RecoveredBanner';
import { offersSessions } from '../recovery/sessionWindow';
import { useSaveOnBlur } from '../recovery/useSaveOnBlur';
import { CropBar } from '../crop/CropBar';
import type { CropTool } from '../crop/cropTool';
import { useCropTool } from '../crop/useCropTool';
import { cropViewerProps } from '../crop/viewerBindings';
import { editBindings, useEditTools } from '../edit/useEditTools';
import type { EditTools, RunEdit } from '../edit/editTools';
import { EditOverlay } from '../edit/EditOverlay';
import { ImageCommandBand } from '../edit/ImageCommandBand';
import { ModeBar } from '../edit/ModeBar';
import { PixelSelectionBar } from '../edit/PixelSelectionBar';
import type { PixelContext } from '../edit/pixelActions';
import { ResizeDialog } from '../edit/ResizeDialog';
import type { TextRecognition } from '../edit/textRecognition';
import { useTextRecognition } from '../edit/useTextRecognition';
import { WordHighlights } from '../edit/WordHighlights';
import { MediaWindow } from '../media/mediaWindow';
import { PlainMediaView } from '../media/PlainMediaView';
import { dragPlainMedia, type PlainMediaDeps } from '../media/plainMediaFlows';
import { MediaUnderlay } from '../media/MediaUnderlay';
import { VideoTransport } from '../media/VideoTransport';
import { mediaEditOf, resizeMedia, runMediaEdit, trimEdit, turnMedia, type MediaEditDeps } from '../media/mediaEdits';
import { extensionOf } from '../media/mediaKinds';
import { turnedSize } from '../media/mediaTransform';
import '../main/main.css';

const dimensionsOf = (summary: ImageSummary) => ({ width: Number(summary.width), height: Number(summary.height) });

export default function App({ backend }: { backend: Backend }) {
  const [controller] = useState(() => new WindowController(backend, undefined, undefined, offersSessions()));
  const editor = useAnnotator(controller, backend);
  useMenuLabels(backend);
  const { recovery } = controller;
  useSaveOnBlur(recovery);
  const capture = useCaptureLayer(backend, controller);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => controller.subscribe(redraw), [controller]);
  useEffect(() => controller.pdfs.find.subscribe(redraw), [controller]);
  const [media] = useState(() => {
    const window = new MediaWindow(backend);
    controller.attachMedia(window);
    return window;
  });
  useEffect(() => media.subscribe(redraw), [media]);
  const plain = media.plain;
  const plainMedia: PlainMediaDeps | null = plain && {
    media, calls: backend, notify: (category, text, detail) => void controller.notifications.notify(category, text, detail),
    reportError: (caught) => controller.reportError(caught), whileBusy: (work) => controller.whileBusy(work),
    undoReplacement: () => {
      if (controller.workspace.canUndoReplacement()) controller.workspace.undoReplacement();
    },
  };
  const [wheel, setWheel] = useState<WheelMode>(readWheelMode);
  const [zoom, setZoom] = useState<number | null>(null);
  const [panel, setPanel] = useState<PanelState>(() => readPanel(window.innerWidth));
  const showPanel = (next: PanelState) => {
    setPanel(next);
    writePanel(next);
  };
  const togglePanel = (tab: PanelTab) => showPanel(togglePanelTab(panel, tab));
  const [zoomTo, setZoomTo] = useState<{ percent: ZoomChoice; at: number } | null>(null);
  const page = useRef<HTMLDivElement>(null);
  const stage = useRef<HTMLElement>(null);
  const viewer = useRef<ViewerHandle>(null);
  useSelfTest(controller, backend, viewer);
  const [titleDrag] = useState(() => new TitleBarDrag(() => void backend.startWindowDrag().catch(() => undefined)));
  const { workspace, notifications, dialogs } = controller;
  const current = workspace.current;
  const browsing = workspace.browsing;
  const name = current ? workspace.nameOf(current) : null;
  const zoomToPercent = (percent: ZoomChoice) => setZoomTo({ percent, at: Date.now() });
  const { annotator } = editor;
  // Advanced mode brings the full style bar and the advanced commands; shortcut hints need it too.
  const advanced = useSyncExternalStore(advancedMode.subscribe, advancedMode.get);
  const hints = useKeysShown();
  const browser = useFolderBrowser(controller, backend, { showKeys: hints });
  const host = editorHost(annotator, {
    // The comparison or the grid covers the picture: the tools wait, dimmed, until it closes.
    picture: current !== null && controller.comparison.pair === null && !browser.gridOpen,
    pictureAt: (clientX, clientY) => {
      const box = stage.current?.getBoundingClientRect();
      const inside = box && clientX >= box.left && clientX < box.right && clientY >= box.top && clientY < box.bottom;
      return inside && viewer.current ? viewer.current.clientToDoc(clientX, clientY) : null;
    },
    clear: () => clearWithToast(controller, annotator),
  });
  const [progress] = useState(() => new ProgressRunner(backend, notifications));
  const [sendTargets] = useState(() => new SendTargets(backend));
  const flows: DocumentWindow = { controller, annotator, backend, progress };
  const progressShown = useProgressShown(progress);
  const [mediaVideo, setMediaVideo] = useState<HTMLVideoElement | null>(null);
  const mediaEdits: MediaEditDeps = {
    media, calls: backend, progress, applyImageEdit: (picture, map) => annotator.applyImageEdit(picture, map),
    registerDerived: (docId) => controller.workspace.registerDerived(docId), isBusy: () => controller.busy,
    whileBusy: (work) => controller.whileBusy(work), notify: (category, text) => void controller.notifications.notify(category, text),
    reportError: (caught) => controller.reportError(caught),
  };
  const shownMedia = current && typeof current.path === 'string' ? media.infoOf(String((annotator.displayDoc ?? current).path)) : undefined;
  const edits = useEditTools(controller, backend, annotator, progress, controller.comparison.pair !== null || browser.gridOpen, viewer);
  const words = useTextRecognition(backend, annotator, (caught) => controller.reportError(caught));
  useEffect(() => controller.lendEditState(() => edits.running), [controller, edits]);
  // The crop tool's corrections and turns remake the media file while an animation or a video is shown.
  const mediaRun = useRef<RunEdit | null>(null);
  mediaRun.current = shownMedia ? (op) => runMediaEdit(mediaEdits, annotator.displayDoc ?? current, mediaEditOf(backend, op)) : null;
  const crop = useCropTool(annotator, {
    runEdit: (op, options) => mediaRun.current?.(op) ?? edits.runOp(op, options), tell: (text, detail) => void notifications.notify('edit', text, detail),
  }, advanced);
  const [dragFormat, setDragFormat] = useState(DEFAULT_PREFERENCES.format);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // The stored format may change in the settings or the export sheet: read again whenever no dialog is open.
  const dialogOpen = dialogs.open || settingsOpen;
  useEffect(() => {
    if (!dialogOpen) void readDragFormat(backend.prefGet).then(setDragFormat);
  }, [backend, dialogOpen]);
  const dragOut = async () => {
    const file = await prepareDragFile(flows);
    if (file) await backend.startDrag(file).catch((caught: unknown) => controller.reportError(caught));
  };
  const onScreen = (size: SizeKey) => annotator.emojiPlacedSize(size) * annotator.viewScale;
  const support = useSupport(backend, supportWindow(controller, annotator, {
    canCapture: () => (capture.capabilities?.modes.length ?? 0) > 0, captureWindow: () => capture.captureWindow(),
  }));
  useEffect(() => markDocument(), []);
  const onPicture = (clientX: number, clientY: number) => {
    const at = current && viewer.current?.clientToDoc(clientX, clientY);
    return !!at && at.x >= 0 && at.y >= 0 && at.x < Number(current.width) && at.y < Number(current.height);
  };
  const sheet: SheetSeam = {
    askSheet: dialogs.askSheet,
    send: (target, answer) => sendToTarget(flows, target, answer),
    targets: () => sendTargets.gather(copyAvailability(controller, annotator)),
    progress,
  };
  // The save the controller borrows is lent once; it reads the flows of the latest render when it runs.
  const leavingFlows = useRef<DocumentFlows>(null!);
  leavingFlows.current = { controller, annotator, calls: backend, wait: waitFor, ...sheet };
  useEffect(() => controller.lendSave(() => saveBeforeLeaving(leavingFlows.current)), [controller]);
  const commandLayer = useCommandLayer(windowCommandHost(controller, backend, annotator, {
    togglePanel,
    sheet,
    zoomTo: zoomToPercent,
    zoomStep: (direction) => {
      const steps = direction > 0 ? ZOOM_STEPS.filter((p) => zoom === null || p > zoom) : ZOOM_STEPS.filter((p) => zoom === null || p < zoom).reverse();
      if (steps.length > 0) zoomToPercent(steps[0]);
    },
    share: (service) => void shareToService(flows, service),
    progressShown,
    support,
    openSettings: () => setSettingsOpen(true),
    wheel,
    setWheel: (mode) => {
      storeWheelMode(mode);
      setWheel(mode);
    },
    capture,
    grid: { open: browser.gridOpen, toggle: browser.toggleGrid },
    edits,
    words,
    plainMedia,
    mediaEdits: shownMedia ? mediaEdits : null,
  }));
  const runCommand = (id: string) => commandLayer.commands.find((c) => c.id === id && c.disabled === null)?.run();
  const comparison = controller.comparison.pair;
  const openMenuAt = (clientX: number, clientY: number, entries: MenuEntry[]) =>
    commandLayer.openMenu({ x: clientX, y: clientY, entries });

  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    controller.start().then((s) => (live ? (stop = s) : s()), () => undefined);
    return () => {
      live = false;
      stop?.();
    };
  }, [controller]);

  useEffect(() => {
    void backend.setWindowTitle(name ?? 'Lorvane').catch(() => undefined);
  }, [backend, name]);

  useEffect(() => {
    if (!current) setZoom(null);
  }, [current]);

  // Files dropped from other programs reach the controller through the shell, with their paths; the
  // page only has to accept the drop, or the desktop calls it refused.
  useEffect(() => {
    const accept = (e: DragEvent) => {
      if (!e.dataTransfer?.types.includes('Files')) return;
      e.preventDefault();
      if (e.type === 'dragover') e.dataTransfer.dropEffect = 'copy';
    };
    window.addEventListener('dragover', accept);
    window.addEventListener('drop', accept);
    return () => {
      window.removeEventListener('dragover', accept);
      window.removeEventListener('drop', accept);
    };
  }, []);

  // The layered document a picture was saved to or opened from is the file the user knows, else the picture's own.
  const pdfPage = controller.pdfs.pageOf(typeof current?.path === 'string' ? current.path : null);
  const pdfFolder = controller.pdfFolder.context;
  // A strip of `shown`'s entries; `open` opens one of them (the folder around a PDF opens its own way).
  const filmstrip = (shown: Browsing, open: (index: number) => void, numbered = false) => shown.listing && (
    <Filmstrip listing={shown.listing} index={shown.index} annotated={workspace.annotatedPaths()} numbered={numbered}
      thumbUrl={browser.thumbFor} pdfThumbs={browser.pdfThumbs} onOpen={open}
      onMenu={(index, clientX, clientY) => {
        const showMenu = (entries: MenuEntry[]) => openMenuAt(clientX, clientY, entries);
        showMenu(listingMenuEntries(shown.listing!, index, {
          controller, showMenu, open, openInNewWindow: (path) => void backend.newWindow([path]).catch((caught) => controller.reportError(caught)),
        }));
      }} />
  );
  const pdfTitle = controller.pdfs.titleOf(typeof current?.path === 'string' ? current.path : null);
  const titled = current && name !== null ? {
    name: pdfTitle?.name ?? name,
    dirty: workspace.dirtyDocuments().some((d) => d.key === keyOf(current)),
    path: pdfTitle?.path ?? workspace.documentPath(keyOf(current)) ?? ownFileOf(current),
  } : null;
  const pageCount = pdfPage?.document ? pdfPage.document.proxy.numPages : 0;
  useEffect(() => controller.pdfs.followShown(), [controller, pdfPage?.document]);

  return (
    <div className="lv-main" data-view="App" ref={page}>
      <TitleBar document={titled}
        commands={commandLayer.commands} busy={controller.busy} advanced={advanced} panel={panel} unread={notifications.unread}
        drag={titleDrag}
        capture={<CaptureButton layer={capture} advanced={advanced} />}
        bug={<BugButton reporting={support.draft !== null} onClick={() => support.reportBug()} />} openMenu={commandLayer.openMenu} onTogglePanel={togglePanel}
        onReveal={(path) => void backend.revealInFolder(path).catch((caught: unknown) => controller.reportError(caught))}
        onCopyPath={(path) => void backend.writeClipboardText(path).catch((caught: unknown) => controller.reportError(caught))}
        onFillScreen={() => void backend.toggleFillScreen().catch((caught: unknown) => controller.reportError(caught))} />
      {controller.error && <ErrorBanner error={controller.error} onDismiss={() => controller.dismissError()} />}
      <RecoveredBanner recovery={recovery} />
      <div className="lv-workspace">
        <ToolPalette host={host} hints={hints} selected={annotator.selected[0] ?? null} />
        <div className="lv-stage-column">
          <div className="lv-band">
            {advanced && <ImageCommandBand commands={commandLayer.commands} />}
            <OptionBar host={host} full={advanced} cropDraft={crop.draft !== null}
              cropBar={<CropBar tool={crop} advanced={advanced} hasCrop={annotator.crop !== null} />} />
            <AdvancedSwitch />
          </div>
          <main className="lv-stage" ref={stage}>
            {current ? (
              <>
                <ViewerFor controller={controller} editor={editor} crop={crop} backend={backend} handle={viewer} zoomTo={zoomTo} onZoom={setZoom}
                  wheelMode={wheel} edits={edits} words={words} media={shownMedia ? media : null} onVideo={setMediaVideo}
                  onMediaTurn={(degrees) => turnMedia(mediaEdits, annotator.displayDoc ?? current, degrees)}
                  onContextMenu={(at) => openMenuAt(at.clientX, at.clientY, stageMenuEntries(annotator, commandLayer.commands, commandLayer.perform, pdfStage(controller.pdfs, annotator, typeof current.path === 'string' ? current.path : null, at)))} />
                <Eyedropper viewer={viewer} doc={annotator.displayDoc ?? current} />
                <ModeBar tools={edits} />
                {pdfPage && !comparison && !browser.gridOpen && <FindBar find={controller.pdfs.find} />}
                {shownMedia?.kind === 'video' && mediaVideo && !comparison && !browser.gridOpen && (
                  <VideoTransport video={mediaVideo} busy={controller.busy || edits.mode !== null}
                    onTrim={(start, end) => void runMediaEdit(mediaEdits, annotator.displayDoc ?? current, trimEdit(backend, start, end))} />
                )}
                {!comparison && hints && (
                  <ToolHintsPanel tool={annotator.tool} shape={annotator.style.shape} selection={annotator.selectedIds.length > 0} />
                )}
              </>
            ) : (
              <StartScreen recent={capture.offeredRecents} sessions={recovery.sessions} resume={controller.lastOpened.resumeRow} advanced={advanced} restoring={recovery.restoring} showKeys={hints}
                onOpenPanel={() => runCommand('file.open')} onNew={() => void newBlankPicture(controller, backend)}
                onPaste={() => void pasteNewPicture(controller, backend)} onOpenRecent={(path) => void controller.openPath(path)}
                onResume={() => void controller.reopenLast()} onRestore={(id) => void recovery.restore([id])} onDiscard={(id) => void recovery.discard([id])}
                onClear={() => runCommand('file.clearRecents')} />
            )}
            <StageSwitches stage={stage} onPicture={onPicture} />
            <PdfFirstPage view={controller.pdfs.firstPage} />
            {plain && <div className="lv-stage-cover"><PlainMediaView media={media} /></div>}
            {comparison && (
              <div className="lv-stage-cover">
                <CompareView backend={backend} wheelMode={wheel}
                  left={{ doc: comparison.left, name: workspace.nameOf(comparison.left) }}
                  right={{ doc: comparison.right, name: workspace.nameOf(comparison.right) }}
                  onSwap={() => controller.comparison.swap()} onClose={() => controller.comparison.close()} />
              </div>
            )}
            {browser.grid}
            {controller.busy && <div className="lv-busy" role="status">{t('Working…')}</div>}
            <CaptureStatus layer={capture} backend={backend} />
            <ToastStack store={notifications} />
          </main>
        </div>
        {panel.open && (
          <SidePanel tab={panel.tab} current={current} edited={annotator.snapshot().present.image} notifications={notifications} backend={backend}
            onReport={(text, detail) => support.reportError(text, detail)}
            history={<HistoryPanel annotator={annotator} hasPicture={current !== null} />}
            stickers={<Stickers host={host} emojiPicture={backend.emojiPicture} hints={hints} ghostSize={onScreen('m')} />}
            onClose={() => showPanel({ ...panel, open: false })} />
        )}
      </div>
      {host.stampItem && current && <StampPreview item={host.stampItem} stage={stage} size={onScreen(annotator.style.size)} />}
      {browsing.listing && browsing.filmstrip && (
        <FolderStrips showKeys={hints} onGrid={browser.toggleGrid}
          pageStrip={pdfFolder && (
            <PdfPageStrip context={pdfFolder} pdfThumbs={browser.pdfThumbs} onClose={() => controller.pdfFolder.setStripOpen(false)}>
              {filmstrip(browsing, (index) => void controller.openEntry(index), true)}
            </PdfPageStrip>
          )}
          folderStrip={pdfFolder ? (
            <PdfFolderStrip context={pdfFolder} onOpen={() => controller.pdfFolder.setStripOpen(true)}>
              {filmstrip(pdfFolder.parent, (index) => void controller.openFolderEntry(index))}
            </PdfFolderStrip>
          ) : filmstrip(browsing, (index) => void controller.openEntry(index))} />
      )}
      <StatusBar zoom={current && !plain ? zoom : null} fileName={plain ? String(plain.info.fileName ?? '') : pdfPage ? pdfPage.pdf.split(/[\\/]/).pop() ?? name : name}
        page={pdfPage && pageCount > 0 && current ? (
          <PageInput key={String(current.path)} page={pdfPage.index + 1} count={pageCount}
            onGo={(n) => void controller.pdfs.goTo(String(current.path), n - 1)} />
        ) : null}
        dimensions={plain ? (plain.natural && turnedSize(plain.natural, plain.display.transform)) : current ? dimensionsOf(annotator.displayDoc ?? current) : null}
        hasListing={browsing.listing !== null} filmstripShown={browsing.filmstrip}
        drag={{
          label: plainMedia && plain ? extensionOf(String(plain.info.path ?? ''), String(plain.info.format ?? '')).toUpperCase() : dragLabel(workspace, current, dragFormat),
          canDrag: plainMedia !== null || (current !== null && canPrepareDrag(controller, annotator)),
          onDrag: () => void (plainMedia ? dragPlainMedia(plainMedia) : dragOut()),
          onExport: () => runCommand('file.saveAs'),
        }}
        onZoom={zoomToPercent}
        onToggleFilmstrip={() => controller.showFilmstrip(!browsing.filmstrip)}
        onShortcuts={() => commandLayer.perform('help.shortcuts')}
        edited={current !== null && annotator.imageEdited} crop={current ? annotator.crop : null} onClearCrop={() => annotator.setCrop(null)} />
      {insideShell() && <WindowEdges backend={backend} page={page} />}
      <ProgressBox runner={progress} />
      {edits.resizing && edits.picture && (
        <ResizeDialog picture={edits.picture} maxPixels={edits.capabilities?.maxPixels ?? null}
          onResize={({ width, height }) => {
            if (!shownMedia) return edits.resize(width, height);
            edits.closeMode();
            void resizeMedia(mediaEdits, annotator.displayDoc ?? current, width, height);
          }} onCancel={() => edits.closeMode()} />
      )}
      {dialogs.shown && <ConfirmDialog confirmation={dialogs.shown} answer={(id) => dialogs.answer(id)} />}
      {dialogs.password && <PasswordSheet key={dialogs.shownSerial} request={dialogs.password} answer={(password) => dialogs.answerPassword(password)} />}
      {dialogs.sheet && <ExportSheet key={dialogs.shownSerial} request={dialogs.sheet} answer={(chosen) => dialogs.answerSheet(chosen)} />}
      <SupportViews layer={support} version={backend.version} picture={current !== null} copy={backend.writeClipboardText} />
      {settingsOpen && (
        <SettingsSheet backend={backend} capabilities={capture.capabilities} shortcuts={capture.shortcuts} notifications={notifications}
          onShortcuts={(shortcuts) => capture.setShortcuts(shortcuts)} onWheel={setWheel} onClose={() => setSettingsOpen(false)} />
      )}
      <CaptureSheets layer={capture} backend={backend} />
      {commandLayer.layer}
    </div>
  );
}

function ViewerFor({ controller, editor, crop, backend, handle, zoomTo, onZoom, wheelMode, edits, words, onContextMenu, media, onVideo, onMediaTurn }: {
  controller: WindowController;
  editor: WindowEditor;
  crop: CropTool;
  backend: Backend;
  handle: RefObject<ViewerHandle | null>;
  zoomTo: { percent: ZoomChoice; at: number } | null;
  onZoom: (percent: number) => void;
  wheelMode: WheelMode;
  edits: EditTools;
  words: TextRecognition;
  onContextMenu: ViewerProps['onContextMenu'];
  // The window's media while the shown picture is an animation or a video: it plays under the annotations.
  media: MediaWindow | null;
  onVideo: (video: HTMLVideoElement | null) => void;
  // A turn of annotatable media by the trackpad makes a new media file instead of a picture edit.
  onMediaTurn: (degrees: number) => void;
}) {
  const doc = editor.annotator.displayDoc ?? controller.workspace.current;
  const { annotator } = editor;
  const pixels: PixelContext = { annotator, tools: edits, calls: backend, notifications: controller.notifications, reportError: (caught) => controller.reportError(caught) };
  const pixelBar = annotator.tool === 'select' && !annotator.editor && !annotator.isEditing && edits.mode === null;
  const shownPath = controller.workspace.current?.path;
  const pdfPage = controller.pdfs.pageOf(typeof shownPath === 'string' ? shownPath : null);
  const lineEditing = lineEditingFor(controller, annotator);
  // An edit's picture replaces the page: the PDF's own layers no longer match it.
  const unedited = annotator.displayDoc?.docId === controller.workspace.current?.docId;
  useEffect(() => {
    if (!handle.current || !zoomTo) return;
    if (zoomTo.percent === 'fit') handle.current.fit();
    else handle.current.zoomToPercent(zoomTo.percent);
  }, [zoomTo, handle]);
  return (
    <Viewer
      ref={handle}
      // The edited picture once an edit replaced the opened one.
      doc={doc}
      hideImage={media !== null}
      backend={backend}
      onZoom={(scale, dpr) => onZoom(Math.round(scale * dpr * 100))}
      onError={(message) => controller.reportError({ code: 'io', message })}
      wheelMode={wheelMode}
      onContextMenu={onContextMenu}
      onPictureComplete={() => controller.pdfs.firstPage.pictureComplete()}
      {...canvasBindings(editor)}
      {...cropViewerProps(crop, editor.annotator.tool === 'crop')}
      {...editBindings(edits)}
      {...(media ? { onViewRotate: onMediaTurn } : {})}
    >
      {(view, viewport, layer) => (
        <>
          {pdfPage?.document && unedited && annotator.displayDoc && (
            <PdfUnderlay doc={pdfPage.document.proxy} index={pdfPage.index} scale={pdfPage.scale} size={dimensionsOf(annotator.displayDoc)} view={view} viewport={viewport} />
          )}
          {media && doc && (
            <MediaUnderlay media={media} path={String(doc.path)} view={view} viewport={viewport}
              picture={{ width: Number(doc.width), height: Number(doc.height) }} onVideo={onVideo} />
          )}
          <EditorLayer editor={editor} view={view} viewport={viewport} layer={layer} crop={{ draft: crop.draft, tilt: crop.tilt }} />
          {/* Over the annotations: the viewer gives a press on a word to the text selection only when no annotation is under it. */}
          {pdfPage?.document && unedited && (
            <PdfTextLayer doc={pdfPage.document.proxy} index={pdfPage.index} scale={pdfPage.scale} view={view} viewport={viewport}
              active={annotator.tool === 'select' && !annotator.editor} find={controller.pdfs.find} reveal={(box) => handle.current?.reveal(box)}
              lines={{ editing: lineEditing, clicks: annotator.tool === 'text' && !annotator.editor, doubleClicks: !annotator.editor && doubleClickEdits(annotator.tool) }}
              selectionActions={{
                onCopyFailed: (caught) => controller.reportError(caught),
                onEditText: () => editSelectedLine(lineEditing),
                onAddLink: () => addLinkToSelection(controller.pdfs, typeof shownPath === 'string' ? shownPath : null),
              }} />
          )}
          {pdfPage?.document && unedited && typeof shownPath === 'string' && (
            <PdfLinkLayer doc={pdfPage.document.proxy} index={pdfPage.index} scale={pdfPage.scale} view={view} viewport={viewport}
              annotator={annotator} state={controller.pdfs.linkEditor} opener={{
                goToPage: (page) => void controller.pdfs.goTo(shownPath, page), openUrl: (url) => backend.openUrl(url),
                notify: (category, text, detail) => void controller.notifications.notify(category, text, detail), reportError: (caught) => controller.reportError(caught),
              }} />
          )}
          {pdfPage?.document && unedited && (
            <LinkEditorHost state={controller.pdfs.linkEditor} picture={typeof shownPath === 'string' ? shownPath : null} annotator={annotator} view={view} viewport={viewport} />
          )}
          <WordHighlights text={words} view={view} viewport={viewport} />
          <EditOverlay tools={edits} view={view} viewport={viewport} />
          {pixelBar && <PixelSelectionBar pixels={pixels} view={view} viewport={viewport} />}
        </>
      )}
    </Viewer>
  );
}

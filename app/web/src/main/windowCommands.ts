// The commands of the document window as it stands: the state the registry reads and what each id
// does here. Commands whose work is not in this window yet stay listed and do nothing.

import type { Backend } from '../backend/client';
import type { CommandHost } from '../commands/useCommandLayer';
import type { CommandState } from '../commands/registry';
import type { PanelTab } from './sidePanel';
import type { WindowController } from './windowController';

export interface WindowActions {
  togglePanel: (tab: PanelTab) => void;
  zoomTo: (percent: number | 'fit') => void;
  zoomStep: (direction: 1 | -1) => void;
}

const IDLE_STATE: Omit<CommandState, 'picture'> = {
  covered: false, pdfPage: false, pdfTextSelected: false, findMatches: false, selected: 0, annotations: 0, canUndo: false,
  canRedo: false, listing: false, wheel: 'auto', theme: 'system', captureModes: [], recordModes: [], shortcuts: {}, advanced: false,
  sizedWindows: false, screenChoice: false, imageCommands: [], feedback: false, updates: false, diagnostics: false, log: false,
  lastOpened: null, sessions: [], restoring: false, dirty: false, recent: [],
};

export function windowCommandHost(controller: WindowController, backend: Backend, actions: WindowActions): CommandHost {
  const failed = (caught: unknown) => controller.reportError(caught);
  const runs: Record<string, () => void> = {
    'file.open': () => void backend.pickFiles().then((paths) => controller.openPaths(paths), failed),
    'file.openFolder': () => void backend.pickFolder().then((path) => (path === null ? undefined : controller.openPath(path)), failed),
    'file.newWindow': () => void backend.newWindow().catch(failed),
    'file.close': () => controller.closeImage(),
    'file.closeWindow': () => void controller.closeWindow(),
    'window.fill': () => void backend.toggleFillScreen().catch(failed),
    'window.center': () => void backend.centerWindow().catch(failed),
    'window.fullscreen': () => void backend.toggleFullscreen().catch(failed),
    'window.notifications': () => actions.togglePanel('notifications'),
    'view.inspector': () => actions.togglePanel('info'),
    'view.fit': () => actions.zoomTo('fit'),
    'view.actual': () => actions.zoomTo(100),
    'view.zoomIn': () => actions.zoomStep(1),
    'view.zoomOut': () => actions.zoomStep(-1),
  };
  const picture = controller.workspace.current !== null;
  return {
    state: { ...IDLE_STATE, picture },
    scene: {
      sheetOpen: controller.dialogs.shown !== null, pdfSelectMode: false, pageTextSelected: false, findBarOpen: false,
      transferring: controller.busy, editingText: false,
      annotationsSelected: false, pixelSelection: false, listing: null, pdfFromFolder: false, filmstripShown: false,
      selectTool: true, cropDraft: false, pageStripOpen: false,
    },
    perform: (id) => runs[id]?.(),
    editing: false,
    busy: controller.busy,
    captureShortcuts: null,
    share: () => undefined,
    openPath: (path) => void controller.openPath(path),
    windowUndo: () => undefined,
    toast: (reason) => void controller.notifications.notify('app', reason),
    onMenuCommand: (take) => backend.onMenuCommand(take),
  };
}

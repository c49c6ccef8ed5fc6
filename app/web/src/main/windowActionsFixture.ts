// The window's actions for tests of its commands: every action a mock, over a capture layer of the
// given core, so that a test sees which action a command took.

import { vi } from 'vitest';
import type { Backend } from '../backend/client';
import { Annotator } from '../annotate/editor/annotator';
import { CaptureLayer } from '../capture/captureLayer';
import { ProgressRunner } from '../documents/progressRunner';
import { EditTools } from '../edit/editTools';
import type { WindowActions } from './windowCommands';
import type { WindowController } from './windowController';

// The edit tools are real, over the given editor (a window's test passes its own).
export function mockWindowActions(backend: Backend, controller: WindowController, annotator = new Annotator()): WindowActions {
  const { notifications } = controller;
  const edits = new EditTools(backend, {
    annotator, progress: new ProgressRunner(backend, notifications), notifications, registerDerived: (docId) => controller.workspace.registerDerived(docId),
  });
  return {
    togglePanel: vi.fn(), zoomTo: vi.fn(), zoomStep: vi.fn(), share: vi.fn(), progressShown: false, wheel: 'auto', setWheel: vi.fn(),
    sheet: {
      askSheet: vi.fn(async () => null), send: vi.fn(async () => undefined), targets: vi.fn(async () => []),
      progress: { run: vi.fn(async (_label: unknown, job: () => Promise<unknown>) => job()) as <T>(label: unknown, job: () => Promise<T>) => Promise<T> },
    },
    openSettings: vi.fn(),
    support: {
      sendFeedback: vi.fn(), checkForUpdates: vi.fn(async () => undefined), copyDiagnostics: vi.fn(async () => undefined),
      showLog: vi.fn(async () => undefined), showAbout: vi.fn(), updatesSupported: true,
    },
    capture: new CaptureLayer(backend, controller),
    grid: { open: false, toggle: vi.fn() },
    edits,
    words: { text: null, copy: vi.fn(async () => true) },
  };
}

// How often each action was taken, for a test that tells whether a command did anything.
export function actionCalls(actions: WindowActions): number[] {
  const { support, sheet, grid } = actions;
  return [actions.togglePanel, actions.zoomTo, actions.zoomStep, actions.share, actions.setWheel, actions.openSettings, sheet.askSheet,
    support.sendFeedback, support.checkForUpdates, support.copyDiagnostics, support.showLog, support.showAbout, grid.toggle]
    .map((action) => vi.mocked(action).mock.calls.length);
}

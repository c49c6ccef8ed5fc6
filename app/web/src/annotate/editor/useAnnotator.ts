// The window's annotation editor as React sees it: one per window, swapped with the shown document's
// history, reporting its history back to the workspace, asking before it drops steps, and listening
// for its keys.

import { useEffect, useEffectEvent, useReducer, useState } from 'react';
import type { Backend } from '../../backend/client';
import { t } from '../../i18n';
import type { WindowController } from '../../main/windowController';
import { fileNameOf } from '../../main/workspace';
import { pageMeasure } from '../layer/measure';
import { Annotator, type GuardAnswer } from './annotator';
import { forkRequest } from './fork';
import type { DocState, History } from './history';
import { handleEditorKey } from './keys';
import { PointerTool } from './pointer';
import { fromSnapshot, toSnapshot } from './snapshot';
import { writeToolStyle } from './style';

const MODIFIER_KEYS: ReadonlySet<string> = new Set(['Shift', 'Control', 'Alt', 'Meta']);

export interface WindowEditor {
  annotator: Annotator;
  pointer: PointerTool;
}

function forkInNewWindow(controller: WindowController, backend: Backend, state: DocState): void {
  const opened = controller.workspace.current;
  if (!opened) return;
  const request = forkRequest(state, opened, fileNameOf(opened), t('fork'));
  if (!request) return;
  const { docId, sourcePath, annotations, crop, name } = request;
  backend.forkDocument(docId, sourcePath, annotations as unknown as Parameters<Backend['forkDocument']>[2], crop, name)
    .then((path) => backend.newWindow([path]))
    .catch((caught: unknown) => controller.reportError(caught));
}

async function askAboutLaterSteps(controller: WindowController, dropped: number): Promise<GuardAnswer> {
  const answer = await controller.dialogs.ask({
    title: t('Change a past version?'),
    message: t('You went back {n} steps. Changing this version drops those later steps, unless you fork it: the change then opens in a new window and this history stays as it is.', { n: dropped }),
    buttons: [{ id: 'cancel', label: t('Cancel') }, { id: 'fork', label: t('Fork') }, { id: 'continue', label: t('Continue'), kind: 'danger' }],
    cancelId: 'cancel',
  });
  return answer === 'fork' || answer === 'continue' ? answer : 'cancel';
}

export function useAnnotator(controller: WindowController, backend: Backend): WindowEditor {
  const [editor] = useState<WindowEditor>(() => {
    const annotator = new Annotator({
      now: () => performance.now(),
      measure: pageMeasure(),
      fork: (state) => forkInNewWindow(controller, backend, state),
      storeStyle: writeToolStyle,
    });
    return { annotator, pointer: new PointerTool(annotator) };
  });
  const { annotator, pointer } = editor;
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const workspace = controller.workspace;
  const current = workspace.current;

  useEffect(() => {
    let reported: History | null = null;
    return annotator.subscribe(() => {
      redraw();
      if (annotator.snapshot() === reported) return;
      reported = annotator.snapshot();
      workspace.setHistory(toSnapshot(annotator.snapshot()));
    });
  }, [annotator, workspace]);

  // The document shown changed: its own history comes back. Only a change of the shown picture swaps the
  // history; the workspace's reports come from the editor.
  const restoreShown = useEffectEvent((shown: typeof current) => annotator.restore(fromSnapshot(workspace.history), shown));
  useEffect(() => {
    restoreShown(current);
  }, [current]);

  useEffect(() => {
    annotator.setFutureGuard((dropped) => askAboutLaterSteps(controller, dropped));
    return () => annotator.setFutureGuard(null);
  }, [annotator, controller]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (MODIFIER_KEYS.has(e.key)) pointer.modifiersChanged({ shift: e.shiftKey, alt: e.altKey, mod: e.ctrlKey || e.metaKey });
      else if (handleEditorKey(e, annotator, pointer, workspace.current !== null)) e.preventDefault();
    };
    const onKeyUp = (e: KeyboardEvent) => {
      if (MODIFIER_KEYS.has(e.key)) pointer.modifiersChanged({ shift: e.shiftKey, alt: e.altKey, mod: e.ctrlKey || e.metaKey });
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
    };
  }, [annotator, pointer, workspace]);

  return editor;
}

import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Annotator } from '../annotate/editor/annotator';
import { useAnnotator } from '../annotate/editor/useAnnotator';
import type { Annotation } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import { mockWindowActions } from './windowActionsFixture';
import type { Command } from '../commands/registry';
import { useCommandLayer } from '../commands/useCommandLayer';
import { setTheme } from '../theme';
import { ProgressRunner } from '../documents/progressRunner';
import { Notifications } from '../notify/notifications';
import { ProgressBox, useProgressShown } from './ProgressBox';
import { NO_BROWSING } from './listing';
import { windowCommandHost } from './windowCommands';
import { WindowController, type WindowCalls } from './windowController';

afterEach(cleanup);

const black = { r: 0, g: 0, b: 0, a: 255 };
const rect = (id: string): Annotation => ({ id, kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } });
const picture = (docId: number) => ({ docId, path: `/p/${docId}.png`, fileName: `${docId}.png`, width: 100, height: 100 });


type Answers = Record<string, (...args: never[]) => unknown>;

// The editor, the command layer and the progress box of one window, as the window mounts them, over a
// core that answers nothing but the `answers` given (a throw is a failed command).
function showWindow(answers: Answers = {}) {
  const quiet = new Proxy({}, { get: (_, name) => async (...args: never[]) => answers[String(name)]?.(...args) });
  const controller = new WindowController(quiet as WindowCalls);
  let menuCommand: (id: unknown) => void = () => undefined;
  const called: string[] = [];
  const backend = new Proxy({}, {
    get: (_, name) => (name === 'onMenuCommand'
      ? async (take: (id: unknown) => void) => ((menuCommand = take), () => undefined)
      : async (...args: never[]) => (called.push(String(name)), answers[String(name)]?.(...args) ?? null)),
  }) as Backend;
  const actions = mockWindowActions(backend, controller);
  const progressCalls = { onEditProgress: vi.fn(async () => () => undefined), cancelEdit: vi.fn(async () => undefined) };
  const progress = new ProgressRunner(progressCalls, new Notifications(() => 0));
  let annotator!: Annotator;
  let commands: readonly Command[] = [];
  function Window() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => controller.subscribe(redraw), []);
    const editor = useAnnotator(controller, backend);
    annotator = editor.annotator;
    const progressShown = useProgressShown(progress);
    const layer = useCommandLayer(windowCommandHost(controller, backend, annotator, { ...actions, progressShown }));
    commands = layer.commands;
    return <>{layer.layer}<ProgressBox runner={progress} /></>;
  }
  render(<Window />);
  act(() => controller.workspace.show(picture(1)));
  return {
    controller, annotator, actions, called, progress, progressCalls, menu: (id: string) => act(() => menuCommand(id)),
    command: (id: string) => commands.find((c) => c.id === id),
  };
}

const key = (k: string, init: KeyboardEventInit = {}) => act(() => void fireEvent.keyDown(document.body, { key: k, ...init }));

describe('the window commands on the editor', () => {
  it('undoes and redoes exactly one step per key press', () => {
    const { annotator } = showWindow();
    act(() => ['a', 'b', 'c'].forEach((id) => annotator.add(rect(id))));
    key('z', { ctrlKey: true });
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a', 'b']);
    key('Z', { ctrlKey: true, shiftKey: true });
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a', 'b', 'c']);
  });

  it('neither undoes nor redoes while an edit runs, and says why', () => {
    const { annotator, controller } = showWindow();
    act(() => ['a', 'b'].forEach((id) => annotator.add(rect(id))));
    controller.lendEditState(() => true);
    key('z', { ctrlKey: true });
    key('Z', { ctrlKey: true, shiftKey: true });
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a', 'b']);
    expect(controller.notifications.toasts.map((n) => n.text)).toEqual(['Finish or cancel the current edit first']);
  });

  it('deletes the selection once and chooses tools by their letters', () => {
    const { annotator } = showWindow();
    act(() => ['a', 'b'].forEach((id) => annotator.add(rect(id))));
    act(() => annotator.select(['a', 'b']));
    key('Delete');
    expect(annotator.annotations).toEqual([]);
    // Two adds and one delete: the key made exactly one step.
    expect(annotator.timeline.states).toHaveLength(4);
    key('z', { ctrlKey: true });
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a', 'b']);
    key('r');
    expect(annotator.tool).toBe('shape');
  });

  it('brings back a replaced picture with Control+Z when its history has nothing to undo', () => {
    const { annotator, controller } = showWindow();
    act(() => controller.workspace.show(picture(2), { replace: true }));
    key('z', { ctrlKey: true });
    expect(controller.workspace.current?.docId).toBe(1);
    expect(annotator.canUndo).toBe(false);
  });

  it('keeps a replacing picture while its steps can be redone, and when the key is held', () => {
    const { annotator, controller } = showWindow();
    act(() => controller.workspace.show(picture(2), { replace: true }));
    act(() => annotator.add(rect('a')));
    for (let i = 0; i < 3; i++) key('z', { ctrlKey: true, repeat: i > 0 });
    expect(controller.workspace.current?.docId).toBe(2);
    key('Z', { ctrlKey: true, shiftKey: true });
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a']);

    act(() => controller.workspace.show(picture(3), { replace: true }));
    key('z', { ctrlKey: true, repeat: true });
    expect(controller.workspace.current?.docId).toBe(3);
  });

  it('lets no menu command act behind a running drag', () => {
    const { annotator, menu } = showWindow();
    act(() => annotator.add(rect('a')));
    act(() => annotator.setDragging(true));
    menu('edit.clear');
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a']);
  });

  it('browses the listing with the arrow keys and hides and shows the filmstrip', () => {
    const { controller } = showWindow();
    const entry = (name: string) => ({ path: `/p/${name}`, name, size: 1, modifiedMs: 0, width: 100, height: 100 });
    const listing = { listingId: 1, folder: '/p', entries: [entry('1.png'), entry('2.png'), entry('3.png')], selectedIndex: 0 };
    act(() => controller.workspace.setBrowsing({ ...NO_BROWSING, listing, index: 1 }));
    const openEntry = vi.spyOn(controller, 'openEntry').mockResolvedValue('shown');
    key('ArrowRight');
    key('ArrowLeft');
    expect(openEntry.mock.calls).toEqual([[2], [0]]);
    key('ArrowDown');
    expect(controller.workspace.browsing.filmstrip).toBe(false);
    key('ArrowUp');
    expect(controller.workspace.browsing.filmstrip).toBe(true);
    act(() => controller.workspace.setBrowsing({ ...NO_BROWSING, listing, index: 2 }));
    key('ArrowRight');
    expect(openEntry).toHaveBeenCalledTimes(2);
  });

  it('leaves Escape and the other keys to a running job\'s progress box, wherever the focus is', async () => {
    const { controller, actions, progress, progressCalls, menu } = showWindow();
    const entry = (name: string) => ({ path: `/p/${name}`, name, size: 1, modifiedMs: 0, width: 100, height: 100 });
    const listing = { listingId: 1, folder: '/p', entries: [entry('1.png'), entry('2.png')], selectedIndex: 0 };
    act(() => controller.workspace.setBrowsing({ ...NO_BROWSING, listing, index: 0 }));
    let finish: () => void = () => undefined;
    const job = progress.run('Saving video…', () => new Promise<void>((resolve) => (finish = resolve)));
    await act(async () => undefined);
    act(() => (document.activeElement as HTMLElement).blur());
    key('Escape');
    expect(progressCalls.cancelEdit).toHaveBeenCalledOnce();
    expect(controller.workspace.browsing.filmstrip).toBe(true);
    key('ArrowDown');
    expect(controller.workspace.browsing.filmstrip).toBe(true);
    menu('window.history');
    expect(actions.togglePanel).not.toHaveBeenCalled();
    await act(async () => (finish(), await job));
    key('Escape');
    expect(controller.workspace.browsing.filmstrip).toBe(false);
    expect(progressCalls.cancelEdit).toHaveBeenCalledOnce();
  });

  it('clears from the menu with the toast that says how to undo it, and opens the history tab', () => {
    const { annotator, controller, actions, menu } = showWindow();
    act(() => annotator.add(rect('a')));
    menu('edit.clear');
    expect(annotator.annotations).toEqual([]);
    expect(controller.notifications.entries.map((e) => [e.text, e.detail])).toEqual([['Annotations cleared', 'Press Ctrl+Z to bring them back.']]);
    menu('window.history');
    expect(actions.togglePanel).toHaveBeenCalledWith('history');
  });

  it('opens the settings with Control+comma and from the menu', () => {
    const { actions, menu } = showWindow();
    key(',', { ctrlKey: true });
    expect(actions.openSettings).toHaveBeenCalledTimes(1);
    menu('app.settings');
    expect(actions.openSettings).toHaveBeenCalledTimes(2);
  });

  it('sends the Share menu\'s services and the desktop picture to the share action', () => {
    const { actions, menu } = showWindow();
    menu('share.Mail');
    menu('share.@desktop');
    expect(vi.mocked(actions.share).mock.calls).toEqual([['Mail'], ['@desktop']]);
  });

  it('saves, exports through the sheet and saves the editable document from the menu', async () => {
    const { controller, annotator, actions, called, menu } = showWindow();
    act(() => annotator.add(rect('a')));
    menu('file.save');
    await vi.waitFor(() => expect(controller.dialogs.shown?.title).toBe('Replace the original image?'));
    act(() => controller.dialogs.answer('cancel'));
    // The cancelled save lets go of the window once its question has closed.
    await vi.waitFor(() => expect(controller.busy).toBe(false));
    menu('file.saveAs');
    await vi.waitFor(() => expect(actions.sheet.askSheet).toHaveBeenCalledTimes(1));
    menu('file.saveDocument');
    await vi.waitFor(() => expect(called).toContain('pickDocumentSavePath'));
    expect(called).not.toContain('exportFlattened');
  });

  it.each([
    ['help.feedback', 'sendFeedback', ['idea']],
    ['app.checkUpdates', 'checkForUpdates', []],
    ['help.copyDiagnostics', 'copyDiagnostics', []],
    ['help.showLog', 'showLog', []],
    ['app.about', 'showAbout', [true]],
  ] as const)('runs the Help menu\'s %s in the support layer', (id, call, args) => {
    const { actions, menu } = showWindow();
    menu(id);
    expect(actions.support[call]).toHaveBeenCalledWith(...args);
  });

  it('gives the reasons of the editor\'s commands from its state', () => {
    const { annotator, controller, actions } = showWindow();
    const reasons = () => {
      const { state } = windowCommandHost(controller, {} as Backend, annotator, { ...actions, progressShown: false });
      return [state.canUndo, state.canRedo, state.selected, state.annotations];
    };
    expect(reasons()).toEqual([false, false, 0, 0]);
    act(() => annotator.add(rect('a')));
    act(() => annotator.select(['a']));
    expect(reasons()).toEqual([true, false, 1, 1]);
  });
});

describe('the window commands of the view and the files', () => {
  const listing = { listingId: 1, folder: '/p', entries: ['1.png', '2.png'].map((name) => ({ path: `/p/${name}`, name, size: 1, modifiedMs: 0, width: 100, height: 100 })), selectedIndex: 0 };
  const toasts = (controller: WindowController) => controller.notifications.toasts.map((t) => [t.kind, t.text, t.detail]);

  afterEach(() => {
    setTheme('system');
    localStorage.clear();
  });

  it('applies and stores the theme, and names the stored one as current', () => {
    const { menu, command } = showWindow();
    expect(command('theme.system')?.title).toBe('Appearance: Match system (current)');
    menu('theme.dark');
    expect([document.documentElement.dataset.theme, localStorage.getItem('lv.theme')]).toEqual(['dark', 'dark']);
    expect([command('theme.system')?.title, command('theme.dark')?.title]).toEqual(['Appearance: Match system', 'Appearance: Dark (current)']);
  });

  it('hands the chosen wheel mode to the window', () => {
    const { actions, menu } = showWindow();
    menu('wheel.pan');
    menu('wheel.auto');
    expect(vi.mocked(actions.setWheel).mock.calls).toEqual([['pan'], ['auto']]);
  });

  it('toggles the filmstrip only with a listing, and says why not without one', () => {
    const { controller, menu, command } = showWindow();
    expect(command('panel.filmstrip')?.disabled).toBe('No folder open');
    menu('panel.filmstrip');
    expect(toasts(controller)).toEqual([['info', 'No folder open', undefined]]);
    act(() => controller.workspace.setBrowsing({ ...NO_BROWSING, listing, index: 0 }));
    menu('panel.filmstrip');
    expect(controller.workspace.browsing.filmstrip).toBe(false);
    menu('panel.filmstrip');
    expect(controller.workspace.browsing.filmstrip).toBe(true);
  });

  it('compares the shown picture with the file the user picks, and with nothing picked does nothing', async () => {
    let chosen: string | null = null;
    const { controller, menu, command } = showWindow({ pickFile: () => chosen, openImage: (path: string) => ({ ...picture(5), path }) });
    menu('view.compare');
    await vi.waitFor(() => expect(controller.busy).toBe(false));
    expect(controller.comparison.pair).toBeNull();
    chosen = '/q/before.png';
    menu('view.compare');
    await vi.waitFor(() => expect(controller.comparison.pair?.right.path).toBe('/q/before.png'));
    expect(controller.comparison.pair?.left.docId).toBe(1);
    // The comparison covers the stage: the editor's commands wait, and closing the image closes the comparison.
    expect(command('tool.arrow')?.disabled).toBe('Close the grid or comparison first');
    menu('file.close');
    expect([controller.comparison.pair, controller.workspace.current?.docId]).toEqual([null, 1]);
  });

  it('asks for a picture before comparing', () => {
    const { controller, called, menu } = showWindow();
    act(() => controller.workspace.close());
    menu('view.compare');
    expect(toasts(controller)).toEqual([['info', 'Open an image first', undefined]]);
    expect(called).not.toContain('pickFile');
  });

  it('clears the recent files, and says so when the core could not', async () => {
    let failure: unknown = null;
    const { controller, called, menu } = showWindow({
      recentClear: () => {
        if (failure) throw failure;
      },
    });
    menu('file.clearRecents');
    await act(async () => undefined);
    expect([called, toasts(controller)]).toEqual([['recentClear'], []]);
    failure = { code: 'unavailable', message: 'session storage is unavailable' };
    menu('file.clearRecents');
    await vi.waitFor(() => expect(toasts(controller)).toEqual([['error', 'Could not clear recent files', 'session storage is unavailable']]));
  });
});

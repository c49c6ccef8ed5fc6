import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QUIET_MS } from './autosave';
import { box, picture, recoveryWindow } from './recoveryFixture';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const toastTexts = (controller: ReturnType<typeof recoveryWindow>['controller']) =>
  controller.notifications.toasts.map((toast) => [toast.category, toast.text, toast.detail]);
const capture = (n: number) => ({ key: `capture:${n}`, sourcePath: null, fileName: `Screenshot ${n}.png`, annotations: [box(`b${n}`)], crop: null, image: picture(n) });
const file = (path: string, sourceChanged = false) =>
  ({ key: path, sourcePath: path, fileName: path.split('/').pop(), annotations: [box('f')], crop: null, image: null, sourceChanged });

describe('listing at start', () => {
  it('offers the sessions in the main window only, once, and not when the window starts with paths', async () => {
    const table = { sessions: { s1: [file('/p/a.png')] } };
    const main = recoveryWindow(table);
    await main.controller.start();
    expect(main.controller.recovery.sessions).toEqual([{ id: 's1', items: [expect.objectContaining({ name: 'a.png', source: '/p/a.png', annotations: 1 })] }]);
    await main.controller.recovery.listAtStart();
    expect(main.calls.recoveryList).toHaveBeenCalledTimes(1);

    const second = recoveryWindow(table, false);
    await second.controller.start();
    expect(second.calls.recoveryList).not.toHaveBeenCalled();

    const launched = recoveryWindow(table);
    launched.calls.takeInitialPaths.mockResolvedValueOnce(['/p/b.png']);
    await launched.controller.start();
    expect(launched.calls.recoveryList).not.toHaveBeenCalled();
  });
});

describe('restoring', () => {
  it('shows the first of three captures and keeps the others waiting, discarding the session after the last', async () => {
    const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1), capture(2), capture(3)] } });
    await controller.start();
    const { recovery, workspace } = controller;
    await recovery.restore(['s1']);
    expect(workspace.current).toEqual(picture(1));
    expect(workspace.history.annotations).toEqual([box('b1')]);
    expect(recovery.waiting).toEqual([picture(2), picture(3)]);
    expect(recovery.sessions).toEqual([]);
    expect(toastTexts(controller)).toContainEqual(['file-change', 'Restored 3 images', undefined]);
    expect(workspace.dirtyDocuments().map((d) => d.name)).toEqual(['Screenshot 1.png', 'Screenshot 2.png', 'Screenshot 3.png']);
    expect(calls.recoveryDiscard).not.toHaveBeenCalled();

    // The next one replaces an unsaved picture: the user is asked, as for any such picture.
    const next = recovery.showNext();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.dialogs.shown?.values).toEqual({ fileName: 'Screenshot 1.png' });
    controller.dialogs.answer('dontSave');
    await next;
    expect(workspace.current).toEqual(picture(2));
    expect(workspace.history.annotations).toEqual([box('b2')]);
    expect(recovery.waiting).toEqual([picture(3)]);
    const last = recovery.showNext();
    await vi.advanceTimersByTimeAsync(0);
    controller.dialogs.answer('dontSave');
    await last;
    expect(calls.recoveryDiscard.mock.calls).toEqual([['s1']]);
  });

  it('brings a file back with its work, tells when it changed since, and browses several as a listing', async () => {
    const { calls, controller } = recoveryWindow({
      sessions: { s1: [file('/p/a.png', true)], s2: [file('/p/b.png')] },
      files: { '/p/a.png': { modifiedMs: 1, size: 1 }, '/p/b.png': { modifiedMs: 1, size: 1 } },
    });
    await controller.start();
    await controller.recovery.restore(['s1', 's2']);
    const { workspace } = controller;
    expect(calls.listPaths).toHaveBeenCalledWith(['/p/a.png', '/p/b.png'], expect.anything());
    expect(workspace.browsing).toMatchObject({ filmstrip: true, index: 0, virtualBase: ['/p/a.png', '/p/b.png'] });
    expect(workspace.current?.path).toBe('/p/a.png');
    expect(workspace.history.annotations).toEqual([box('f')]);
    expect(workspace.dirtyDocuments().map((d) => d.key)).toEqual(['/p/a.png', '/p/b.png']);
    expect(toastTexts(controller)).toEqual([
      ['file-change', '“a.png” changed on disk since the snapshot', 'Your annotations were restored on top of the current file.'],
      ['file-change', 'Restored 2 images', undefined],
    ]);
    expect(calls.recoveryDiscard.mock.calls).toEqual([['s1'], ['s2']]);
    expect(controller.recovery.restoring).toBe(false);
  });

  it('skips a deleted file without a picture, naming it, and restores the rest', async () => {
    const { controller } = recoveryWindow({ sessions: { s1: [file('/p/gone.png'), capture(1)] } });
    await controller.start();
    await controller.recovery.restore(['s1']);
    expect(controller.workspace.current).toEqual(picture(1));
    expect(toastTexts(controller)).toEqual([['file-change', 'Restored 1 image', 'Skipped: gone.png (The file is missing)']]);
  });

  it('says nothing could be restored when nothing can, and takes the sessions off the list without deleting them', async () => {
    const { calls, controller } = recoveryWindow({ sessions: { s1: [file('/p/gone.png')], s2: [{ ...capture(2), image: null }] } });
    await controller.start();
    await controller.recovery.restore(['s1', 's2']);
    expect(controller.workspace.current).toBeNull();
    expect(toastTexts(controller)).toEqual([['error', 'Nothing could be restored', 'gone.png (The file is missing), Screenshot 2.png (Nothing to restore)']]);
    expect(controller.recovery.sessions).toEqual([]);
    expect(calls.recoveryDiscard).not.toHaveBeenCalled();
  });

  it('reports a failed restore and keeps the session offered', async () => {
    const { controller } = recoveryWindow({ sessions: { s1: [file('/p/a.png')] } });
    await controller.start();
    await controller.recovery.restore(['s1', 'elsewhere']);
    expect(controller.error).toMatchObject({ code: 'busy', message: 'session elsewhere is owned by another process' });
    expect(controller.recovery.sessions.map((s) => s.id)).toEqual(['s1']);
    expect(controller.recovery.restoring).toBe(false);
  });

  it('runs one restore at a time', async () => {
    const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1)] } });
    await controller.start();
    const first = controller.recovery.restore(['s1']);
    expect(controller.recovery.restoring).toBe(true);
    await controller.recovery.restore(['s1']);
    await first;
    expect(calls.recoveryRestore).toHaveBeenCalledTimes(1);
  });

  it('lets the waiting pictures and their session go when the image is closed', async () => {
    const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1), capture(2)] } });
    await controller.start();
    await controller.recovery.restore(['s1']);
    controller.closeImage();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.recovery.waiting).toEqual([]);
    expect(calls.recoveryDiscard).toHaveBeenCalledWith('s1');
  });
});

describe('the window\'s own session', () => {
  it('saves one annotation on a file with its facts a quiet moment later, and ends when undone back to the saved state', async () => {
    const { calls, controller } = recoveryWindow({ files: { '/p/a.png': { modifiedMs: 40, size: 7 } } });
    await controller.start();
    await controller.openPath('/p/a.png');
    const { workspace } = controller;
    workspace.setHistory({ annotations: [box('x')] as never[], crop: null, editedDocId: null, undo: [{ editedDocId: null }], redo: [] });
    await vi.advanceTimersByTimeAsync(QUIET_MS);
    expect(calls.recoverySave.mock.calls).toEqual([['own-1', [{
      key: '/p/a.png', sourcePath: '/p/a.png', fileName: 'a.png', annotations: [box('x')], crop: null, imageDocId: null,
      sourceModifiedMs: 40, sourceSize: 7,
    }]]]);
    workspace.setHistory({ annotations: [], crop: null, editedDocId: null, undo: [], redo: [{ editedDocId: null }] });
    await vi.advanceTimersByTimeAsync(QUIET_MS);
    expect(calls.recoverySave.mock.calls.at(-1)).toEqual(['own-1', []]);
    workspace.setHistory({ annotations: [box('y')] as never[], crop: null, editedDocId: null, undo: [{ editedDocId: null }], redo: [] });
    await vi.advanceTimersByTimeAsync(QUIET_MS);
    expect(calls.recoverySave.mock.calls.at(-1)?.[0]).toBe('own-2');
  });

  it('keeps a capture that another capture pushed aside, behind the shown one', async () => {
    const { calls, controller } = recoveryWindow();
    await controller.start();
    const { workspace } = controller;
    await controller.showReplacing(picture(1), workspace.newOrigin('capture', 1, 'Shot 1.png'));
    workspace.setHistory({ annotations: [box('x')] as never[], crop: null, editedDocId: null, undo: [{ editedDocId: null }], redo: [] });
    await controller.showReplacing(picture(2), workspace.newOrigin('capture', 2, 'Shot 2.png'));
    await vi.advanceTimersByTimeAsync(QUIET_MS);
    expect(calls.recoverySave.mock.calls.at(-1)?.[1]).toEqual([
      expect.objectContaining({ key: 'capture:2', sourcePath: null, fileName: 'Shot 2.png', annotations: [], imageDocId: 2 }),
      expect.objectContaining({ key: 'capture:1', sourcePath: null, fileName: 'Shot 1.png', annotations: [box('x')], imageDocId: 1 }),
    ]);
  });

  it('keeps a closed image\'s work, written at once, while Undo can still bring it back', async () => {
    const { calls, controller } = recoveryWindow({ files: { '/p/a.png': { modifiedMs: 40, size: 7 } } });
    await controller.start();
    await controller.openPath('/p/a.png');
    controller.workspace.setHistory({ annotations: [box('x')] as never[], crop: null, editedDocId: null, undo: [], redo: [] });
    await vi.advanceTimersByTimeAsync(0);
    controller.closeImage();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.recoveryDiscard).not.toHaveBeenCalled();
    expect(calls.recoverySave.mock.calls.at(-1)).toEqual(['own-1', [expect.objectContaining({ key: '/p/a.png', annotations: [box('x')] })]]);
  });
});

it('lets everything go when the window closes with consent, and nothing when the user cancels', async () => {
  const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1), capture(2)] } });
  await controller.start();
  await controller.recovery.restore(['s1']);
  const refused = controller.closeWindow();
  await vi.advanceTimersByTimeAsync(0);
  controller.dialogs.answer('cancel');
  await refused;
  expect([calls.recoveryDiscard.mock.calls, calls.closeWindow.mock.calls]).toEqual([[], []]);
  const closed = controller.closeWindow();
  await vi.advanceTimersByTimeAsync(0);
  controller.dialogs.answer('discard');
  await closed;
  expect(calls.recoveryDiscard.mock.calls.flat().sort()).toEqual(['own-1', 's1']);
  expect(calls.closeWindow).toHaveBeenCalledTimes(1);
});

import { expect, it, vi } from 'vitest';
import { REPLACEMENTS_KEPT, Workspace } from './workspace';

const picture = (docId: number, path = `/p/${docId}.png`) => ({ docId, path, fileName: path.split('/').pop()!, width: 10, height: 10 });
const arrow = { id: 'a', kind: 'arrow' };

function setUp() {
  const host = { closeImage: vi.fn(), setWindowDirty: vi.fn(), now: vi.fn(() => 100_000) };
  return { host, ws: new Workspace(host) };
}

// A capture that has been drawn on: dirty, and without a file.
function captureDirty(ws: Workspace, docId: number) {
  ws.show(picture(docId, `/tmp/capture-${docId}.png`), { origin: ws.newOrigin('capture', docId, `Capture ${docId}.png`), replace: true });
  ws.setHistory({ ...ws.history, annotations: [arrow], undo: [{ editedDocId: null }] });
}

it('reports the dirty count once at start, even at 0, and then only when it changes', () => {
  const { host, ws } = setUp();
  ws.start();
  ws.show(picture(1));
  ws.setHistory({ ...ws.history, annotations: [arrow] });
  ws.setHistory({ ...ws.history, annotations: [arrow, arrow] });
  ws.markSaved('/p/1.png');
  expect(host.setWindowDirty.mock.calls).toEqual([[0], [1], [0]]);
});

it('keeps a left picture\'s history in the store and gives it back when it is shown again', () => {
  const { host, ws } = setUp();
  ws.show(picture(1));
  ws.setHistory({ ...ws.history, annotations: [arrow] });
  ws.show(picture(2));
  expect(host.closeImage.mock.calls).toEqual([[1]]);
  expect(ws.dirtyDocuments()).toEqual([{ key: '/p/1.png', name: '1.png' }]);
  ws.show(picture(3, '/p/1.png'));
  expect(ws.history.annotations).toEqual([arrow]);
  expect(ws.dirtyDocuments()).toEqual([{ key: '/p/1.png', name: '1.png' }]);
});

it('keeps a dirty capture pushed aside by another on the stack, counted as dirty, and undo brings it back', () => {
  const { host, ws } = setUp();
  ws.start();
  captureDirty(ws, 1);
  ws.show(picture(2, '/tmp/capture-2.png'), { origin: ws.newOrigin('capture', 2, 'Capture 2.png'), replace: true });
  expect(host.closeImage).not.toHaveBeenCalled();
  // The new capture has no file: dirty too; the pushed one still counts.
  expect(ws.dirtyDocuments().map((d) => d.name)).toEqual(['Capture 2.png', 'Capture 1.png']);
  expect(host.setWindowDirty).toHaveBeenLastCalledWith(2);
  expect(ws.undoReplacement()).toBe(true);
  expect(ws.current?.docId).toBe(1);
  expect(ws.history.annotations).toEqual([arrow]);
  expect(host.closeImage.mock.calls).toEqual([[2]]);
  // Capture 1 was worked on: undo no longer throws it away.
  expect(ws.undoReplacement()).toBe(false);
  expect(ws.current?.docId).toBe(1);
});

it('undoes a replacement only while the picture that replaced it is shown', () => {
  const { ws } = setUp();
  ws.show(picture(1));
  ws.show(picture(2), { origin: ws.newOrigin('capture', 2, 'Capture.png'), replace: true });
  ws.show(picture(3));
  expect(ws.canUndoReplacement()).toBe(false);
  expect(ws.undoReplacement()).toBe(false);
});

it('closes the image onto the stack and brings it back with its history', () => {
  const { host, ws } = setUp();
  ws.show(picture(1));
  ws.setHistory({ ...ws.history, annotations: [arrow] });
  ws.close();
  expect(ws.current).toBeNull();
  expect(host.closeImage).not.toHaveBeenCalled();
  // The closed picture keeps its changes: the quit guard must still see them.
  expect(ws.dirtyDocuments()).toHaveLength(1);
  expect(ws.undoReplacement()).toBe(true);
  expect(ws.current?.docId).toBe(1);
  expect(ws.history.annotations).toEqual([arrow]);
});

it('drops the first workspace on the seventh replacement and closes the pictures only it held', () => {
  const { host, ws } = setUp();
  ws.show(picture(100));
  for (let n = 1; n <= REPLACEMENTS_KEPT + 1; n++) {
    expect(ws.dirtyDroppedByReplacement()).toEqual([]);
    ws.show(picture(n), { replace: true });
  }
  expect(ws.replacementCount).toBe(REPLACEMENTS_KEPT);
  expect(host.closeImage.mock.calls).toEqual([[100]]);
  for (let n = 0; n < REPLACEMENTS_KEPT; n++) expect(ws.undoReplacement()).toBe(true);
  expect(ws.current?.docId).toBe(1);
  expect(ws.undoReplacement()).toBe(false);
});

it('names the dirty pictures the seventh replacement would drop', () => {
  const { ws } = setUp();
  captureDirty(ws, 1);
  // The empty workspace before the capture went first on the stack.
  for (let n = 2; n <= REPLACEMENTS_KEPT; n++) ws.show(picture(n), { replace: true });
  expect(ws.dirtyDroppedByReplacement()).toEqual([]);
  ws.show(picture(50), { replace: true });
  expect(ws.dirtyDroppedByReplacement()).toEqual([{ key: '/tmp/capture-1.png', name: 'Capture 1.png' }]);
});

it('closes a derived picture left unreferenced after the grace time, and keeps one an undo step holds', () => {
  const { host, ws } = setUp();
  ws.show(picture(1));
  ws.registerDerived(40);
  ws.registerDerived(41);
  ws.setHistory({ ...ws.history, undo: [{ editedDocId: 41 }] });
  host.now.mockReturnValue(129_000);
  ws.sweepDerived();
  expect(host.closeImage).not.toHaveBeenCalled();
  host.now.mockReturnValue(131_000);
  ws.sweepDerived();
  expect(host.closeImage.mock.calls).toEqual([[40]]);
  host.now.mockReturnValue(500_000);
  ws.sweepDerived();
  expect(host.closeImage.mock.calls).toEqual([[40]]);
});

it('marks as annotated every stored history and the shown picture only once it has annotations', () => {
  const { ws } = setUp();
  ws.show(picture(1));
  ws.setHistory({ ...ws.history, crop: { x: 0, y: 0, width: 5, height: 5 } });
  ws.show(picture(2));
  expect([...ws.annotatedPaths()]).toEqual(['/p/1.png']);
  ws.setHistory({ ...ws.history, annotations: [arrow] });
  expect([...ws.annotatedPaths()]).toEqual(['/p/1.png', '/p/2.png']);
});

it('names a picture opened from a layered document after the document, and any other after its file', () => {
  const { ws } = setUp();
  const copy = { docId: 1, path: '/tmp/lorvane-x/doc-1/source.png', width: 1, height: 1 };
  const plain = { docId: 2, path: '/home/me/photo.png', fileName: 'photo.png', width: 1, height: 1 };
  ws.setOpenedDocument(copy.path, '/home/me/Trip notes.lorvane');
  expect([ws.nameOf(copy), ws.nameOf(plain)]).toEqual(['Trip notes.lorvane', 'photo.png']);
  ws.setDocumentPath(plain.path, '/home/me/photo.lorvane');
  expect(ws.nameOf(plain)).toBe('photo.png');
});

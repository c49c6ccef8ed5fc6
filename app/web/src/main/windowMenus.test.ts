import { expect, it, vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { estimateMeasure, type Annotation } from '../annotate/geometry/types';
import type { MenuEntry } from '../commands/ContextMenu';
import type { Command } from '../commands/registry';
import type { FolderListing } from './listing';
import { listingMenuEntries, stageMenuEntries } from './windowMenus';
import type { Backend } from '../backend/client';
import { mockWindowActions } from './windowActionsFixture';
import { windowCommandHost } from './windowCommands';
import { WindowController, type WindowCalls } from './windowController';

const red = { r: 232, g: 48, b: 48, a: 255 };
const text: Annotation = { id: 't', kind: 'text', position: { x: 5, y: 5 }, content: 'Hi', color: red, size: 20 };
const bent: Annotation = { id: 'b', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 40, y: 0 }, via: { x: 20, y: 20 }, stroke: { color: red, width: 6 } };

function editorWith(list: Annotation[], selected: string[]) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list, crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, path: '/p.png', width: 600, height: 300 });
  annotator.select(selected);
  return annotator;
}

const labels = (entries: readonly MenuEntry[]) => entries.flatMap((e) => (e === 'separator' ? [] : [e.label]));
const run = (entries: readonly MenuEntry[], label: string) => entries.forEach((e) => e !== 'separator' && e.label === label && e.run());

// The window's own commands over the editor, as the stage menu runs them.
const performFor = (annotator: Annotator) => {
  const quiet = new Proxy({}, { get: () => async () => undefined });
  const controller = new WindowController(quiet as WindowCalls);
  const actions = mockWindowActions(quiet as Backend, controller);
  return windowCommandHost(controller, quiet as Backend, annotator, actions).perform;
};

it('edits the one selected text, and straightens a selected bent arrow, from the stage menu', () => {
  const annotator = editorWith([text, bent], ['t']);
  const entries = stageMenuEntries(annotator, [], performFor(annotator));
  expect(labels(entries).slice(-1)).toEqual(['Edit text']);
  run(entries, 'Edit text');
  expect(annotator.editor?.id).toBe('t');

  const arrows = editorWith([bent], ['b']);
  run(stageMenuEntries(arrows, [], performFor(arrows)), 'Straighten arrow');
  expect(arrows.annotations[0]).not.toHaveProperty('via');
});

it('gives the picture rotations the registry\'s reasons, and a reason of their own while the window has no such tool', () => {
  const annotator = editorWith([], []);
  const rotation = (reason: string | null): Command => ({
    id: 'image.rotateLeft', title: '', composed: false, group: 'Image', keywords: [], shortcut: null, disabled: reason, run: () => undefined,
  });
  const reasons = (commands: Command[]) => stageMenuEntries(annotator, commands, () => undefined)
    .flatMap((e) => (e !== 'separator' && e.label.startsWith('Rotate image') ? [e.disabled] : []));
  expect(reasons([rotation('Another edit is running')])).toEqual(['Another edit is running', 'Not available here']);
  expect(reasons([rotation(null)])).toEqual([null, 'Not available here']);
});

it.each([
  ['/f/a.png', ['/f/a.png', '/f/b.jpg'], 'Compare side by side'],
  ['/f/a.png', ['/f/a.png', '/f/b.jpg', '/f/c.webp'], 'Compare with…'],
  ['/f/a.png', ['/f/a.png', '/f/guide.PDF', '/tmp/Lorvane-pdf/guide/guide p0001.png'], null],
  ['/f/guide.pdf', ['/f/guide.pdf', '/f/a.png', '/f/b.png'], null],
])('the menu of %s among %j offers %s', (path, paths, compare) => {
  const listing: FolderListing = {
    listingId: 1, folder: '/f', selectedIndex: 0,
    entries: paths.map((p) => ({ path: p, name: p.slice(p.lastIndexOf('/') + 1), size: 1, modifiedMs: 0, width: null, height: null })),
  };
  const controller = { openEntry: vi.fn(), comparison: { compare: vi.fn() } } as unknown as WindowController;
  const openInNewWindow = vi.fn();
  const entries = listingMenuEntries(listing, paths.indexOf(path), { controller, openInNewWindow, showMenu: vi.fn() });
  expect(labels(entries)).toEqual(['Open', 'Open in New Window', ...(compare ? [compare] : [])]);
  run(entries, 'Open');
  run(entries, 'Open in New Window');
  expect([vi.mocked(controller.openEntry).mock.calls, openInNewWindow.mock.calls]).toEqual([[[paths.indexOf(path)]], [[path]]]);
});

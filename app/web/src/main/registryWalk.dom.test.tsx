// Every command the window lists, run in each of a few window states: an enabled command must change
// something a user could see or the core could hear, a disabled one must say why. A command that is
// listed and does nothing cannot come back unnoticed.

import { act, cleanup, render } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import type { Annotator } from '../annotate/editor/annotator';
import { useAnnotator } from '../annotate/editor/useAnnotator';
import type { Annotation } from '../annotate/geometry/types';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { Backend } from '../backend/client';
import type { Command } from '../commands/registry';
import { useCommandLayer } from '../commands/useCommandLayer';
import { setTheme } from '../theme';
import { PageInput } from '../pdf/PageInput';
import { NO_BROWSING } from './listing';
import { actionCalls, mockWindowActions } from './windowActionsFixture';
import { windowCommandHost } from './windowCommands';
import { ProgressRunner } from '../documents/progressRunner';
import type { EditTools } from '../edit/editTools';
import { useEditTools } from '../edit/useEditTools';
import { WindowController, type WindowCalls } from './windowController';

afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  setTheme('system');
  localStorage.clear();
});

const black = { r: 0, g: 0, b: 0, a: 255 };
const rect = (id: string): Annotation => ({ id, kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } });
const picture = (docId: number, path = `/p/${docId}.png`) => ({ docId, path, fileName: path.slice(3), width: 100, height: 100 });
const entry = (name: string) => ({ path: `/p/${name}`, name, size: 1, modifiedMs: 0, width: 100, height: 100 });

// What the core answers beyond null: a chosen file, and a picture for every open.
const ANSWERS: Record<string, (...args: never[]) => unknown> = {
  pickFile: () => '/q/chosen.png',
  pickFiles: () => [],
  openImage: (path: string) => picture(path === '/q/chosen.png' ? 9 : 2, path),
  captureCapabilities: () => ({ platform: 'linux', modes: ['region', 'window', 'screen'], videoModes: ['region', 'window', 'screen'], sizedWindow: true }),
};

// The window's editor and command layer over a core that records every call.
function mountWindow() {
  const called: string[] = [];
  const backend = new Proxy({}, {
    get: (_, name) => (name === 'onMenuCommand' || String(name).startsWith('on')
      ? async () => () => undefined
      : async (...args: never[]) => (called.push(String(name)), ANSWERS[String(name)]?.(...args) ?? null)),
  }) as Backend;
  const controller = new WindowController(backend as unknown as WindowCalls);
  const actions = mockWindowActions(backend, controller);
  void actions.capture.start();
  let annotator!: Annotator;
  let edits!: EditTools;
  let commands: readonly Command[] = [];
  const progress = new ProgressRunner(backend, controller.notifications);
  function Window() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => controller.subscribe(redraw), []);
    annotator = useAnnotator(controller, backend).annotator;
    edits = useEditTools(controller, backend, annotator, progress, false);
    const layer = useCommandLayer(windowCommandHost(controller, backend, annotator, { ...actions, edits }));
    commands = layer.commands;
    // The status bar's page field, which "Go to Page…" takes the keys to.
    const pdfPage = controller.pdfs.pageOf(String(controller.workspace.current?.path));
    return <>{layer.layer}{pdfPage && <PageInput page={pdfPage.index + 1} count={2} onGo={() => undefined} />}</>;
  }
  render(<Window />);
  const seen = () => JSON.stringify({
    annotations: annotator.annotations, selected: annotator.selectedIds, tool: annotator.tool, text: annotator.editor?.key ?? null,
    current: controller.workspace.current?.docId ?? null, browsing: controller.workspace.browsing,
    comparison: controller.comparison.pair, pdfFolder: controller.pdfFolder.context, find: [controller.pdfs.find.open, controller.pdfs.find.query], focus: document.activeElement?.id ?? null, busy: controller.busy, edit: [edits.mode, edits.resizing, annotator.tool], error: controller.error, asked: controller.dialogs.shown?.title ?? null,
    notes: controller.notifications.entries.map((e) => [e.text, e.detail]), called,
    actions: actionCalls(actions), stored: { ...localStorage }, page: document.body.innerHTML,
  });
  return { controller, get annotator() { return annotator; }, get commands() { return commands; }, seen };
}

type Shown = ReturnType<typeof mountWindow>;

const STATES: readonly [string, (w: Shown) => Promise<void> | void][] = [
  ['no picture', () => undefined],
  ['a picture with annotations and a selection', (w) => {
    w.controller.workspace.show(picture(1));
    w.annotator.setTool('arrow');
    ['a', 'b'].forEach((id) => w.annotator.add(rect(id)));
    w.annotator.select(['a']);
  }],
  ['a listing', (w) => {
    w.controller.workspace.show(picture(1));
    w.annotator.setTool('arrow');
    w.controller.workspace.setBrowsing({ ...NO_BROWSING, listing: { listingId: 1, folder: '/p', entries: [entry('1.png'), entry('2.png')], selectedIndex: 0 },
      index: 0 });
  }],
  ['a page of a PDF chosen in a folder, with annotations', (w) => {
    const pages = ['/tmp/Lorvane-pdf/1/doc p0001.png', '/tmp/Lorvane-pdf/1/doc p0002.png'];
    const proxy = { numPages: 2, getPage: () => new Promise(() => undefined) } as unknown as PDFDocumentProxy;
    w.controller.pdfs.documents.set('/p/doc.pdf', { pages, out: null, proxy });
    pages.forEach((path, index) => w.controller.pdfs.pages.set(path, { pdf: '/p/doc.pdf', index, scale: 2 }));
    w.controller.workspace.show(picture(1, pages[0]));
    w.annotator.setTool('arrow');
    ['a', 'b'].forEach((id) => w.annotator.add(rect(id)));
    const folder = { ...NO_BROWSING, listing: { listingId: 1, folder: '/p', entries: [entry('1.png'), entry('doc.pdf'), entry('3.png')], selectedIndex: 1 }, index: 1 };
    w.controller.workspace.setBrowsing({ ...NO_BROWSING, listing: { listingId: 2, folder: '', entries: pages.map((path) => ({ ...entry('p'), path })), selectedIndex: 0 }, index: 0 });
    w.controller.pdfFolder.enter({ parent: folder, pdf: '/p/doc.pdf', pages: 2 });
    w.controller.pdfs.followShown();
  }],
  ['the stage covered by a comparison', async (w) => {
    w.controller.workspace.show(picture(1));
    await w.controller.comparison.compare('/p/1.png', '/p/2.png');
  }],
];

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await new Promise((done) => setTimeout(done, 0));
});

async function windowIn(state: (w: Shown) => Promise<void> | void): Promise<Shown> {
  const w = mountWindow();
  await act(async () => state(w));
  await settle();
  return w;
}

it.each(STATES)('with %s, every enabled command does something and every disabled one says why', async (_, state) => {
  const ids = (await windowIn(state)).commands.map((c) => c.id);
  cleanup();
  const idle: string[] = [];
  const unexplained: string[] = [];
  for (const id of ids) {
    const w = await windowIn(state);
    const command = w.commands.find((c) => c.id === id)!;
    if (command.disabled !== null) {
      if (command.disabled.trim() === '') unexplained.push(id);
    } else if (id !== `tool.${w.annotator.tool}`) {
      // Choosing the tool already in hand is the one command allowed to leave everything as it was.
      const before = w.seen();
      act(() => command.run());
      await settle();
      const changed = w.seen() !== before;
      if (!changed) idle.push(id);
    }
    cleanup();
  }
  expect({ idle, unexplained }).toEqual({ idle: [], unexplained: [] });
}, 120_000);

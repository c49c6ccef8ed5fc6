import { describe, expect, it, vi } from 'vitest';
import type { ImageSummary } from '../backend/records';
import { Comparison } from './comparison';
import { Workspace } from './workspace';

const picture = (docId: number, path = `/p/${docId}.png`): ImageSummary => ({ docId, path, fileName: path.split('/').pop()!, width: 10, height: 10 });

// A shown picture /p/1.png (docId 1) unless `shown` is false; the core opens any other path as a docId of
// its own from 10 on, the same one for the same path, and fails for "/bad".
function setUp(shown = true) {
  const ws = new Workspace({ closeImage: vi.fn(), setWindowDirty: vi.fn(), now: () => 0 });
  if (shown) ws.show(picture(1));
  const docIds = new Map<string, number>();
  const pending: (() => void)[] = [];
  const calls = {
    openImage: vi.fn(async (path: string) => {
      if (path === '/bad') throw { code: 'decode', message: 'not a picture' };
      const docId = docIds.get(path) ?? 10 + docIds.size;
      docIds.set(path, docId);
      if (path.startsWith('/slow')) await new Promise<void>((done) => pending.push(done));
      return picture(docId, path);
    }),
    closeImage: vi.fn(async () => undefined),
  };
  const reported: unknown[] = [];
  const comparison = new Comparison(ws, calls, (caught) => reported.push(caught));
  const changes = vi.fn();
  comparison.subscribe(changes);
  return { ws, calls, comparison, reported, changes, release: () => pending.splice(0).forEach((done) => done()) };
}

const docIds = (c: Comparison) => c.pair && [c.pair.left.docId, c.pair.right.docId];

it('compares the shown picture with another without opening the shown one again, and closes only what it opened', async () => {
  const { calls, comparison, changes } = setUp();
  await comparison.compare('/p/1.png', '/q/other.png');
  expect(docIds(comparison)).toEqual([1, 10]);
  expect(calls.openImage.mock.calls).toEqual([['/q/other.png']]);
  comparison.swap();
  expect(docIds(comparison)).toEqual([10, 1]);
  comparison.close();
  expect(comparison.pair).toBeNull();
  expect(calls.closeImage.mock.calls).toEqual([[10]]);
  expect(changes).toHaveBeenCalledTimes(3);
});

it('starting a new comparison closes the pictures of the last one that it does not use again', async () => {
  const { calls, comparison } = setUp();
  await comparison.compare('/q/a.png', '/q/b.png');
  await comparison.compare('/p/1.png', '/q/b.png');
  expect(docIds(comparison)).toEqual([1, 11]);
  expect(calls.closeImage.mock.calls).toEqual([[10]]);
});

it('reports a picture that does not open, keeps nothing open and shows no comparison', async () => {
  const { calls, comparison, reported } = setUp();
  await comparison.compare('/q/a.png', '/bad');
  expect(comparison.pair).toBeNull();
  expect(reported).toEqual([{ code: 'decode', message: 'not a picture' }]);
  expect(calls.closeImage.mock.calls).toEqual([[10]]);
});

it('gives up, closing what it opened, when another picture is shown before its pictures arrive', async () => {
  const { ws, calls, comparison, release, reported } = setUp();
  const started = comparison.compare('/p/1.png', '/slow.png');
  await vi.waitFor(() => expect(calls.openImage).toHaveBeenCalled());
  ws.show(picture(2));
  release();
  await started;
  expect(comparison.pair).toBeNull();
  expect(calls.closeImage.mock.calls).toEqual([[10]]);
  expect(reported).toEqual([]);
});

it('ends when the shown picture changes, but not when only its annotations do', async () => {
  const { ws, comparison } = setUp();
  await comparison.compare('/p/1.png', '/q/a.png');
  ws.setHistory({ ...ws.history, annotations: [] });
  expect(comparison.pair).not.toBeNull();
  ws.show(picture(3));
  expect(comparison.pair).toBeNull();
});

describe('asked for while the window\'s first picture is still on its way', () => {
  // The folder's open begins before the comparison and shows its picture at `arrives`.
  const cases = [
    { arrives: 'before the pair', then: 'shows the pair over it' },
    { arrives: 'after the pair', then: 'keeps the pair over it' },
  ] as const;
  it.each(cases)('a picture that arrives $arrives $then, leaves the open current, and ends on the next picture', async ({ arrives }) => {
    const { ws, calls, comparison, release } = setUp(false);
    const folderOpen = ws.beginNavigation();
    const started = comparison.compare('/slow/a.png', '/q/b.png');
    await vi.waitFor(() => expect(calls.openImage).toHaveBeenCalled());
    if (arrives === 'before the pair') ws.show(picture(2));
    release();
    await started;
    if (arrives === 'after the pair') ws.show(picture(2));
    expect(ws.isLatest(folderOpen)).toBe(true);
    expect(docIds(comparison)).toEqual([10, 11]);
    ws.show(picture(3));
    expect(comparison.pair).toBeNull();
  });

  it('gives up when another navigation began meanwhile', async () => {
    const { ws, calls, comparison, release } = setUp(false);
    const started = comparison.compare('/slow/a.png', '/q/b.png');
    await vi.waitFor(() => expect(calls.openImage).toHaveBeenCalled());
    ws.beginNavigation();
    release();
    await started;
    expect(comparison.pair).toBeNull();
    expect(calls.closeImage.mock.calls).toEqual([[10], [11]]);
  });
});

it('only the newest of two overlapping comparisons is shown', async () => {
  const { calls, comparison, release } = setUp();
  const first = comparison.compare('/p/1.png', '/slow/a.png');
  await vi.waitFor(() => expect(calls.openImage).toHaveBeenCalled());
  await comparison.compare('/p/1.png', '/q/b.png');
  release();
  await first;
  expect(docIds(comparison)).toEqual([1, 11]);
  expect(calls.closeImage.mock.calls).toEqual([[10]]);
});

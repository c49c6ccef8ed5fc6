import { describe, expect, it } from 'vitest';
import { recoveryItem, type KeptWork } from './recoveryItems';
import { layoutOf, planItem, readRecovered, type RecoveredItem } from './restorePlan';

const box = { id: 'a1', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: { r: 0, g: 0, b: 0, a: 255 }, width: 2 } };
const crop = { x: 1, y: 2, width: 3, height: 4 };
const picture = (docId: number) => ({ docId, path: `/store/${docId}.png`, fileName: `${docId}.png`, width: 10, height: 10 });

describe('the items a window saves', () => {
  const file = (state: Partial<KeptWork['state']> = {}): KeptWork =>
    ({ key: '/p/a.png', state: { annotations: [box], crop: null, editedDocId: null, ...state }, origin: null });
  const capture = (editedDocId: number | null): KeptWork =>
    ({ key: '/tmp/cap.png', state: { annotations: [], crop, editedDocId }, origin: { key: 'capture:3', docId: 7, fileName: 'Screenshot.png' } });

  it.each([
    ['a file with its facts', file(), { modifiedMs: 5, size: 9 },
      { key: '/p/a.png', sourcePath: '/p/a.png', fileName: 'a.png', annotations: [box], imageDocId: null, sourceModifiedMs: 5, sourceSize: 9 }],
    ['a file whose facts are unknown', file({ crop }), undefined,
      { key: '/p/a.png', sourcePath: '/p/a.png', crop, sourceModifiedMs: null, sourceSize: null }],
    ['an edited file, by its edited picture', file({ editedDocId: 12 }), { modifiedMs: 5, size: 9 }, { imageDocId: 12, sourcePath: '/p/a.png' }],
    ['a capture, by its origin and picture', capture(null), { modifiedMs: 5, size: 9 },
      { key: 'capture:3', sourcePath: null, fileName: 'Screenshot.png', imageDocId: 7, sourceModifiedMs: null, sourceSize: null }],
    ['an edited capture, by its edited picture', capture(8), undefined, { key: 'capture:3', imageDocId: 8 }],
  ])('keeps %s', (_what, work, facts, expected) => {
    expect(recoveryItem(work, facts)).toMatchObject(expected);
  });
});

describe('the restore plan', () => {
  const item = (over: Partial<RecoveredItem>): RecoveredItem =>
    ({ key: '/p/a.png', sourcePath: '/p/a.png', fileName: 'a.png', annotations: [], crop: null, sourceChanged: false, image: null, ...over });
  const files = new Set(['/p/a.png', '/p/b.png']);
  const isFile = (path: string) => files.has(path);

  it.each([
    ['a file that is still there', item({ sourceChanged: true }), { kind: 'file', sourcePath: '/p/a.png', sourceChanged: true }],
    ['an edited file on its edited picture', item({ image: picture(4) }), { kind: 'file', work: { image: picture(4) } }],
    ['a deleted file without a picture', item({ sourcePath: '/p/gone.png', fileName: 'gone.png' }),
      { kind: 'skip', fileName: 'gone.png', reason: 'The file is missing' }],
    ['an item with neither file nor picture', item({ key: 'capture:1', sourcePath: null }), { kind: 'skip', reason: 'Nothing to restore' }],
    ['a capture on its picture', item({ key: 'capture:1', sourcePath: null, image: picture(5) }),
      { kind: 'origin', prefix: 'capture', picture: picture(5), work: { image: null } }],
    ['a pasted picture', item({ key: 'clipboard:2', sourcePath: null, image: picture(5) }), { kind: 'origin', prefix: 'clipboard' }],
    ['a deleted file that kept its edited picture', item({ sourcePath: '/p/gone.png', image: picture(6) }),
      { kind: 'origin', prefix: 'recovered', picture: picture(6) }],
  ])('brings back %s', (_what, recovered, expected) => {
    expect(planItem(recovered, isFile)).toMatchObject(expected);
  });

  const fileItem = (path: string) => item({ key: path, sourcePath: path });
  const capture = (docId: number) => item({ key: `capture:${docId}`, sourcePath: null, image: picture(docId) });
  const gone = item({ sourcePath: '/p/gone.png' });

  it.each([
    ['one file opens as itself', [fileItem('/p/a.png')], false, '/p/a.png'],
    ['two files browse as a listing', [fileItem('/p/a.png'), fileItem('/p/b.png')], true, '/p/a.png'],
    ['one file after a capture browses beside it', [capture(1), fileItem('/p/a.png')], true, 'capture'],
    ['a capture alone needs no listing', [gone, capture(1), capture(2)], false, 'capture'],
    ['nothing restorable shows nothing', [gone], false, null],
  ])('%s', (_what, items, listing, first) => {
    const layout = layoutOf(items.map((i) => planItem(i, isFile)));
    expect(layout.listing).toBe(listing);
    const shown = layout.first && (layout.first.kind === 'file' ? layout.first.sourcePath : layout.first.prefix);
    expect(shown).toBe(first);
  });

  it('reads the core\'s answer, leaving out what cannot be read', () => {
    const read = readRecovered([
      { key: 'k', sourcePath: '', fileName: 'a.png', annotations: [box, { kind: 'nonsense' }], crop: { x: 'no' }, image: { path: '/x' } },
      { sourcePath: '/p/b.png', fileName: 'b.png' },
      'nothing',
    ]);
    expect(read).toEqual([{ key: 'k', sourcePath: null, fileName: 'a.png', annotations: [box], crop: null, sourceChanged: false, image: null }]);
    expect(readRecovered({ not: 'a list' })).toEqual([]);
  });
});

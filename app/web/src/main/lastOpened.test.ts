import { describe, expect, it, vi } from 'vitest';
import type { Annotation, ImageSummary } from '../backend/records';
import type { SavedState } from './dirty';
import { isPdfPagePicturePath, LAST_IMAGE_KEY, LastOpenedRecord, readRecord, recordOfShown } from './lastOpened';
import { memoryStorage, storedRecord as stored } from './recordStorageFixture';

const red = { r: 232, g: 48, b: 48, a: 255 };
const arrow = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 30 }, stroke: { color: red, width: 6 } } as Annotation;
const pasted = { id: 'p1', kind: 'image', bounds: { x: 0, y: 0, width: 4, height: 4 }, src: 'data:image/png;base64,AAAA' } as Annotation;
const crop = { x: 1, y: 2, width: 30, height: 20 };

describe('reading the stored record', () => {
  it.each<[string, string | null, unknown]>([
    ['a picture with its work', JSON.stringify({ path: '/p/a.png', annotations: [arrow], crop }), { path: '/p/a.png', annotations: [arrow], crop }],
    ['a PDF page', JSON.stringify({ path: '/p/d.pdf', page: 2, annotations: [], crop: null }), { path: '/p/d.pdf', page: 2, annotations: [], crop: null }],
    ['unreadable annotations and crop, left out',
      JSON.stringify({ path: '/p/a.png', annotations: [arrow, { kind: 'polygon' }], crop: { x: 1 }, page: -1 }),
      { path: '/p/a.png', annotations: [arrow], crop: null }],
    ['no annotation list', JSON.stringify({ path: '/p/a.png', crop: null }), null],
    ['no path', JSON.stringify({ path: '', annotations: [] }), null],
    ['not JSON', '{"path":', null],
    ['nothing', null, null],
  ])('%s', (_, text, record) => {
    expect(readRecord(text)).toEqual(record);
  });
});

describe('what a shown picture records', () => {
  const file = { docId: 1, path: '/p/a.png', fileName: 'a.png', format: 'png', derived: false };
  const work: SavedState = { annotations: [arrow], crop, editedDocId: null };
  it.each<[string, ImageSummary, SavedState, string | null, unknown]>([
    ['a file with its annotations and crop', file, work, null, { path: '/p/a.png', annotations: [arrow], crop }],
    ['an edited file, without the work on the edited pixels', file, { ...work, editedDocId: 7 }, null, { path: '/p/a.png', annotations: [], crop: null }],
    ['the layered document the picture belongs to', { ...file, path: '/tmp/lv/doc/a.png' }, work, '/p/work.lorvane',
      { path: '/p/work.lorvane', annotations: [], crop: null }],
    ['nothing of a capture', { ...file, path: 'Screenshot 1.png', derived: true }, work, null, null],
    ['nothing of a restored picture', { ...file, restored: true }, work, null, null],
    ['nothing of a PDF page picture', { ...file, format: 'pdf', path: '/tmp/Lorvane-pdf/x/d p0001.png' }, work, null, null],
  ])('%s', (_, shown, state, documentPath, record) => {
    expect(recordOfShown(shown, state, documentPath)).toEqual(record);
  });
});

it.each([
  ['/tmp/Lorvane-pdf/ab12/Report p0001.png', true],
  ['C:\\Temp\\lorvane-PDF\\ab12\\Report P12345.PNG', true],
  ['/tmp/Lorvane-pdf/ab12/ p0003.png', true],
  ['/tmp/Lorvane-pdf/Report p0001.png', false],
  ['/tmp/Lorvane-pdf/ab12/cd/Report p0001.png', false],
  ['/tmp/Lorvane-pdf/ab12/Report p001.png', false],
  ['/tmp/Lorvane-pdf/ab12/Reportp0001.png', false],
  ['/home/me/Report p0001.png', false],
])('%s is a PDF page picture: %s', (path, page) => {
  expect(isPdfPagePicturePath(path)).toBe(page);
});

describe('writing', () => {
  it('stores a changed record once, and the same record not again', () => {
    const storage = memoryStorage();
    const record = new LastOpenedRecord(storage);
    record.noteShown({ path: '/p/a.png', annotations: [arrow], crop });
    record.noteShown({ path: '/p/a.png', annotations: [arrow], crop });
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    record.noteShown({ path: '/p/a.png', annotations: [], crop });
    expect(stored(storage)).toEqual({ path: '/p/a.png', annotations: [], crop });
  });

  it('stores the record without pasted pictures when the storage is full, and gives up after that', () => {
    const full = memoryStorage(400);
    new LastOpenedRecord(full).noteShown({ path: '/p/a.png', annotations: [pasted, arrow, { ...pasted, src: 'x'.repeat(500) }], crop });
    expect(stored(full)).toEqual({ path: '/p/a.png', annotations: [arrow], crop });

    const fuller = memoryStorage(10);
    expect(() => new LastOpenedRecord(fuller).noteShown({ path: '/p/a.png', annotations: [arrow], crop })).not.toThrow();
    expect(fuller.setItem).toHaveBeenCalledTimes(2);
    expect(stored(fuller)).toBeUndefined();
  });

  it('survives a page without storage', () => {
    const record = new LastOpenedRecord();
    expect(() => record.noteShown({ path: '/p/a.png', annotations: [], crop: null })).not.toThrow();
    expect(() => record.forget()).not.toThrow();
  });
});

describe('reading at start', () => {
  const startWith = async (text: string, stat: () => Promise<unknown>) => {
    const storage = memoryStorage();
    storage.items.set(LAST_IMAGE_KEY, text);
    const record = new LastOpenedRecord(storage);
    const fileStat = vi.fn(stat);
    await record.readAtStart(fileStat);
    return { storage, record, fileStat };
  };

  it('offers an existing file as the resume row', async () => {
    const { record, fileStat } = await startWith(JSON.stringify({ path: '/p/d.pdf', page: 2, annotations: [arrow, arrow], crop: null }),
      async () => ({ exists: true, isDir: false, size: 10, modifiedMs: 1 }));
    expect(fileStat).toHaveBeenCalledWith('/p/d.pdf');
    expect(record.resumeRow).toEqual({ path: '/p/d.pdf', name: 'd.pdf', page: 3, annotations: 2 });
    record.noteShown(null);
    expect(record.resumeRow).toBeNull();
  });

  it.each<[string, string, () => Promise<unknown>]>([
    ['a file gone since', '/p/gone.png', async () => ({ exists: false, isDir: false, size: 0, modifiedMs: null })],
    ['a folder where the file was', '/p/a.png', async () => ({ exists: true, isDir: true, size: 0, modifiedMs: 1 })],
    ['a page picture of an earlier run', '/tmp/Lorvane-pdf/ab12/Report p0001.png', async () => ({ exists: true, isDir: false })],
  ])('forgets %s', async (_, path, stat) => {
    const { storage, record } = await startWith(JSON.stringify({ path, annotations: [], crop: null }), stat);
    expect(record.resumeRow).toBeNull();
    expect(stored(storage)).toBeUndefined();
  });

  it('keeps the record but offers nothing when the file cannot be asked about', async () => {
    const { storage, record } = await startWith(JSON.stringify({ path: '/p/a.png', annotations: [], crop: null }),
      async () => Promise.reject({ code: 'error', message: 'command file_stat not found' }));
    expect(record.resumeRow).toBeNull();
    expect(stored(storage)).toEqual({ path: '/p/a.png', annotations: [], crop: null });
  });
});

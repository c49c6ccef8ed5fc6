import { describe, expect, it } from 'vitest';
import type { FolderEntry } from '../main/listing';
import { thumbnailSize } from './drawThumbnail';
import { KEPT_THUMBNAILS, LARGEST_THUMBNAIL_PDF, PdfThumbnails, type PdfThumb } from './pdfThumbnails';

const entry = (name: string, size = 1000, modifiedMs = 5): FolderEntry => ({ path: `/d/${name}.pdf`, name: `${name}.pdf`, size, modifiedMs, width: null, height: null });

// A loader whose draws finish when the test says so, recording what was read and released.
function loader() {
  const read: string[] = [];
  const revoked: string[] = [];
  const pending = new Map<string, { resolve: (pages: number) => void; reject: (e: Error) => void }>();
  let made = 0;
  const thumbs = new PdfThumbnails({
    readPdf: async (path) => (read.push(path), new TextEncoder().encode(path).buffer as ArrayBuffer),
    draw: (bytes) => new Promise((resolve, reject) => {
      const path = new TextDecoder().decode(bytes);
      pending.set(path, { resolve: (pages) => resolve({ jpeg: new Blob([path]), pages }), reject });
    }),
    createUrl: () => `blob:${++made}`,
    revokeUrl: (url) => revoked.push(url),
  });
  const settle = () => new Promise((done) => setTimeout(done, 0));
  const finish = async (name: string, pages = 1) => {
    await settle();
    pending.get(`/d/${name}.pdf`)!.resolve(pages);
    pending.delete(`/d/${name}.pdf`);
    await settle();
  };
  const fail = async (name: string) => {
    await settle();
    pending.get(`/d/${name}.pdf`)!.reject(new Error('broken'));
    await settle();
  };
  return { thumbs, read, revoked, finish, fail, settle, drawing: () => [...pending.keys()] };
}

describe('PDF thumbnails', () => {
  it('draws one picture for every request of the same file, and hands it at once later on', async () => {
    const l = loader();
    const heard: PdfThumb[] = [];
    l.thumbs.subscribe(entry('a'), (t) => heard.push(t));
    l.thumbs.subscribe(entry('a'), (t) => heard.push(t));
    await l.finish('a', 3);
    expect(heard).toEqual([{ url: 'blob:1', pages: 3 }, { url: 'blob:1', pages: 3 }]);
    l.thumbs.subscribe(entry('a'), (t) => heard.push(t));
    expect(heard).toHaveLength(3);
    expect(l.read).toEqual(['/d/a.pdf']);
    // A changed file is another thumbnail.
    l.thumbs.subscribe(entry('a', 1000, 6), () => undefined);
    await l.settle();
    expect(l.read).toEqual(['/d/a.pdf', '/d/a.pdf']);
  });

  it('draws two at a time and drops a request nobody waits for before it starts', async () => {
    const l = loader();
    l.thumbs.subscribe(entry('a'), () => undefined);
    l.thumbs.subscribe(entry('b'), () => undefined);
    const leave = l.thumbs.subscribe(entry('c'), () => undefined);
    const heard: PdfThumb[] = [];
    l.thumbs.subscribe(entry('d'), (t) => heard.push(t));
    await l.settle();
    expect(l.drawing()).toEqual(['/d/a.pdf', '/d/b.pdf']);
    leave();
    await l.finish('a');
    expect(l.drawing()).toEqual(['/d/b.pdf', '/d/d.pdf']);
    await l.finish('d', 2);
    expect(heard).toEqual([{ url: 'blob:2', pages: 2 }]);
    expect(l.read).not.toContain('/d/c.pdf');
    // Dropped, not forgotten for good: asking again draws it.
    l.thumbs.subscribe(entry('c'), () => undefined);
    await l.settle();
    expect(l.drawing()).toContain('/d/c.pdf');
  });

  it('gives no picture and no page count for a file too large to read, or one that fails', async () => {
    const l = loader();
    const heard: [string, PdfThumb][] = [];
    l.thumbs.subscribe(entry('big', LARGEST_THUMBNAIL_PDF + 1), (t) => heard.push(['big', t]));
    l.thumbs.subscribe(entry('edge', LARGEST_THUMBNAIL_PDF), (t) => heard.push(['edge', t]));
    l.thumbs.subscribe(entry('broken'), (t) => heard.push(['broken', t]));
    await l.fail('broken');
    expect(heard).toEqual([['big', { url: null, pages: 0 }], ['broken', { url: null, pages: 0 }]]);
    expect(l.read).toEqual(['/d/edge.pdf', '/d/broken.pdf']);
    // A failure is kept like a picture: the file is not read again for every draw of the strip.
    l.thumbs.subscribe(entry('broken'), () => undefined);
    expect(l.read).toHaveLength(2);
  });

  it(`keeps the ${KEPT_THUMBNAILS} last used pictures and releases the oldest`, async () => {
    const l = loader();
    for (let i = 0; i <= KEPT_THUMBNAILS; i++) {
      l.thumbs.subscribe(entry(`p${i}`), () => undefined);
      await l.finish(`p${i}`);
      // The first one stays in use all along.
      if (i > 0) l.thumbs.subscribe(entry('p0'), () => undefined);
    }
    expect(l.revoked).toEqual(['blob:2']);
    expect(l.thumbs.peek(entry('p1'))).toBeNull();
    expect(l.thumbs.peek(entry('p0'))?.url).toBe('blob:1');
    expect(l.thumbs.peek(entry(`p${KEPT_THUMBNAILS}`))?.url).toBe(`blob:${KEPT_THUMBNAILS + 1}`);
  });
});

it.each([
  ['portrait letter', 612, 792, 170, 220],
  ['landscape letter', 792, 612, 220, 170],
  ['square', 50, 50, 220, 220],
  ['a hair-thin strip', 14400, 1, 220, 1],
  ['no size at all', 0, 0, 1, 1],
])('a %s page gives a thumbnail of %i × %i at scale 1', (_, width, height, w, h) => {
  const size = thumbnailSize(width, height);
  expect([size.width, size.height]).toEqual([w, h]);
});

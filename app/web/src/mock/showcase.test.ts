import { expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import type { MockPage } from './commands';
import { createMock } from './index';
import type { Raster } from './raster';
import { SAMPLE_ENTRIES, SAMPLE_FOLDER, thumbnailAddress } from './samples';
import { loadShowcase } from './showcase';
import { TEST_PAGE, testMock } from './testing';

const encode = (text: string) => new TextEncoder().encode(text).buffer as ArrayBuffer;

// A picture "file" here is its size as text, "WxH"; the decoder paints each pixel from its place, so
// that any tile tells where it was cut from: red and green the place within 256, blue which 256-pixel
// block, alpha 255 on even columns and 200 on odd ones.
async function decode(bytes: ArrayBuffer): Promise<Raster> {
  const size = /^(\d+)x(\d+)$/.exec(new TextDecoder().decode(bytes));
  if (!size) throw new Error('not a picture');
  const [width, height] = [Number(size[1]), Number(size[2])];
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0, at = 0; y < height; y++) {
    for (let x = 0; x < width; x++, at += 4) {
      rgba[at] = x % 256;
      rgba[at + 1] = y % 256;
      rgba[at + 2] = Math.floor(x / 256) * 10 + Math.floor(y / 256);
      rgba[at + 3] = x % 2 ? 200 : 255;
    }
  }
  return { width, height, rgba };
}

interface Listing {
  listingId: number;
  entries: Array<{ path: string; name: string; size: number; width: number | null; height: number | null }>;
  selectedIndex: number | null;
}
const listFolder = async (backend: Backend, path: string) => (await backend.listFolder(path)) as unknown as Listing;

const MANIFEST = `${TEST_PAGE}show/manifest.json`;

// The stand-in with a server holding the manifest (given as text) and the files beside it.
function showcaseMock(manifest: string, files: Record<string, string> = {}, search = '?showcase=show/manifest.json') {
  const served = new Map(Object.entries({ [MANIFEST]: manifest, ...files }));
  const asked: string[] = [];
  const warnings: string[] = [];
  const mock = testMock(search, new Map(), {
    load: async (address) => {
      asked.push(address);
      const text = served.get(address);
      if (text === undefined) throw new Error(`${address}: HTTP 404`);
      return encode(text);
    },
    decode,
    warn: (message) => void warnings.push(message),
  });
  return { ...mock, asked, warnings };
}

const GOOD = JSON.stringify({
  pictures: [{ name: 'Wide.png', url: 'wide.png' }, { name: 'beach 10.jpg', url: '/pictures/beach.jpg' }],
  documents: [{ name: 'Guide.pdf', url: 'guide.pdf' }],
});
const GOOD_FILES = {
  [`${TEST_PAGE}show/wide.png`]: '1030x601',
  [`${TEST_PAGE}pictures/beach.jpg`]: '40x30',
  [`${TEST_PAGE}show/guide.pdf`]: '%PDF-1.4 guide',
};

it('lists the manifest\'s pictures and documents in the sample folder instead of the generated ones', async () => {
  const { backend, warnings } = showcaseMock(GOOD, GOOD_FILES);
  const folder = await listFolder(backend, SAMPLE_FOLDER);
  expect(folder.entries.map(({ path, name, size, width, height }) => ({ path, name, size, width, height }))).toEqual([
    { path: '/Samples/beach 10.jpg', name: 'beach 10.jpg', size: 5, width: 40, height: 30 },
    { path: '/Samples/Guide.pdf', name: 'Guide.pdf', size: 14, width: null, height: null },
    { path: '/Samples/Wide.png', name: 'Wide.png', size: 8, width: 1030, height: 601 },
  ]);
  expect((await listFolder(backend, '/Samples/Guide.pdf')).selectedIndex).toBe(1);
  await expect(listFolder(backend, '/Samples/Photo 001.jpg')).rejects.toMatchObject({ code: 'not_found' });
  expect(await backend.fileStat('/Samples/Wide.png')).toMatchObject({ exists: true, size: 8 });
  expect(await backend.fileStat('/Samples/Photo 001.jpg')).toMatchObject({ exists: false });
  // The browser loads a listed picture's own file for its thumbnail; a document keeps a generated one.
  expect([0, 1, 2, 3].map((index) => backend.thumbUrl(folder.listingId, index))).toEqual([
    `${TEST_PAGE}pictures/beach.jpg`, thumbnailAddress(1), `${TEST_PAGE}show/wide.png`, thumbnailAddress(3),
  ]);
  expect(warnings).toEqual([]);
});

it('returns a listed document from readPdf, whole on every read, and the usual PDF for others', async () => {
  const { backend } = showcaseMock(GOOD, GOOD_FILES);
  const guide = await backend.readPdf('/Samples/Guide.pdf');
  // A reader that takes the bytes away must not empty the next read.
  structuredClone(guide, { transfer: [guide] });
  expect(new TextDecoder().decode(await backend.readPdf('/Samples/Guide.pdf'))).toBe('%PDF-1.4 guide');
  expect(new TextDecoder().decode(await backend.readPdf('/Samples/Other.pdf'))).toMatch(/^%PDF-1\.4\n[^]*%%EOF\n$/);
});

it('opens a listed picture at its decoded size with the core\'s pyramid', async () => {
  const { backend } = showcaseMock(GOOD, GOOD_FILES);
  expect(await backend.openImage('/Samples/Wide.png')).toMatchObject({
    path: '/Samples/Wide.png', width: 1030, height: 601, fileSize: 8, tileSize: 512,
    levels: [
      { width: 1030, height: 601, cols: 3, rows: 2 },
      { width: 515, height: 301, cols: 2, rows: 1 },
      { width: 258, height: 151, cols: 1, rows: 1 },
    ],
  });
});

// Lower levels are each the rounded 2×2 mean of the one above, an odd edge taking its last column alone.
it.each([
  // level, col, row, tile width and height, a point in it and its colour
  [0, 0, 0, 512, 512, [3, 4], [3, 4, 0, 200]],
  [0, 2, 1, 6, 89, [5, 88], [5, 88, 42, 200]],
  [1, 1, 0, 3, 301, [2, 10], [5, 21, 40, 228]],
  [1, 0, 0, 512, 301, [0, 300], [1, 88, 2, 228]],
  [2, 0, 0, 258, 151, [0, 0], [2, 2, 0, 228]],
  [2, 0, 0, 258, 151, [257, 0], [5, 2, 40, 228]],
])('cuts tile %i/%i/%i of a listed picture as %ix%i from its pixels', async (level, col, row, w, h, [x, y], rgba) => {
  const { backend } = showcaseMock(GOOD, GOOD_FILES);
  const { docId } = await backend.openImage('/Samples/Wide.png');
  const bytes = new Uint8Array(await backend.fetchTile(docId as number, level, col, row));
  expect(bytes.length).toBe(w * h * 4);
  expect([...bytes.subarray((y * w + x) * 4, (y * w + x) * 4 + 4)]).toEqual(rgba);
});

it.each([
  [0, 3, 0], [0, 0, 2], [3, 0, 0], [1, -1, 0],
])('has no tile %i/%i/%i of a listed picture', async (level, col, row) => {
  const { backend } = showcaseMock(GOOD, GOOD_FILES);
  const { docId } = await backend.openImage('/Samples/Wide.png');
  await expect(backend.fetchTile(docId as number, level, col, row)).rejects.toMatchObject({ code: 'io' });
});

const picture = (name: unknown, url: unknown = 'a.png') => JSON.stringify({ pictures: [{ name, url }] });
const A_PNG = { [`${TEST_PAGE}show/a.png`]: '4x4' };

it.each([
  ['a body that is not JSON', '<html>Not found</html>', A_PNG, 'it is not JSON'],
  ['a list', '[]', A_PNG, 'it is not a JSON object'],
  ['pictures that are not a list', '{"pictures": {"name": "a.png"}}', A_PNG, '"pictures" is not a list'],
  ['a name with a folder', picture('../a.png'), A_PNG, 'pictures[0] needs a file name without "/" and a url'],
  ['a name with a NUL', picture('a\u0000.png'), A_PNG, 'pictures[0] needs a file name without "/" and a url'],
  ['a blank name', picture(' '), A_PNG, 'pictures[0] needs a file name without "/" and a url'],
  ['a name that is the parent', picture('..'), A_PNG, 'pictures[0] needs a file name without "/" and a url'],
  ['a url that is not text', picture('a.png', 7), A_PNG, 'pictures[0] needs a file name without "/" and a url'],
  ['nothing listed', '{"pictures": [], "documents": []}', A_PNG, 'it lists no pictures and no documents'],
  ['one name twice', JSON.stringify({ pictures: [{ name: 'A.png', url: 'a.png' }], documents: [{ name: 'a.PNG', url: 'a.png' }] }),
    A_PNG, 'it names a.png twice'],
  ['a file on another server', picture('a.png', 'https://elsewhere.example/a.png'), A_PNG,
    'https://elsewhere.example/a.png is not on this page\'s server'],
  ['a file by a data address', picture('a.png', 'data:image/png;base64,AAAA'), A_PNG,
    'data:image/png;base64,AAAA is not on this page\'s server'],
  ['a missing file', picture('a.png', 'gone.png'), A_PNG, `${TEST_PAGE}show/gone.png: HTTP 404`],
  ['a file that is no picture', picture('a.png'), { [`${TEST_PAGE}show/a.png`]: 'text' }, 'not a picture'],
  ['a picture of no pixels', picture('a.png'), { [`${TEST_PAGE}show/a.png`]: '0x4' }, `a.png did not decode to a picture`],
])('refuses %s with a warning and serves the generated samples', async (_, manifest, files, reason) => {
  const { backend, warnings } = showcaseMock(manifest, files);
  expect((await listFolder(backend, SAMPLE_FOLDER)).entries).toHaveLength(SAMPLE_ENTRIES.length);
  expect(warnings).toEqual([
    `The showcase show/manifest.json is not served (${reason}); the generated samples are served instead.`,
  ]);
});

it.each([
  ['another server', 'https://elsewhere.example/manifest.json', 'https://elsewhere.example/manifest.json is not on this page\'s server'],
  ['another server by a scheme-relative address', '//elsewhere.example/m.json', 'http://elsewhere.example/m.json is not on this page\'s server'],
  ['a data address', 'data:application/json,{}', 'data:application/json,{} is not on this page\'s server'],
  ['no address', 'http://[', 'http://[ is not an address'],
])('never asks %s for the manifest', async (_, address, reason) => {
  const { backend, asked, warnings } = showcaseMock(GOOD, GOOD_FILES, `?showcase=${encodeURIComponent(address)}`);
  expect((await listFolder(backend, SAMPLE_FOLDER)).entries).toHaveLength(SAMPLE_ENTRIES.length);
  expect(asked).toEqual([]);
  expect(warnings).toEqual([`The showcase ${address} is not served (${reason}); the generated samples are served instead.`]);
});

it('asks for nothing and warns of nothing without a showcase', async () => {
  const { backend, asked, warnings } = showcaseMock(GOOD, GOOD_FILES, '');
  expect((await listFolder(backend, SAMPLE_FOLDER)).entries).toHaveLength(SAMPLE_ENTRIES.length);
  expect([asked, warnings]).toEqual([[], []]);
});

it('takes an error page for a missing manifest, not for its body', async () => {
  const warnings: string[] = [];
  vi.stubGlobal('fetch', async () => new Response('{"pictures": []}', { status: 404 }));
  try {
    const { backend } = createMock({
      address: `${TEST_PAGE}?showcase=m.json`, page: {} as MockPage, decode, warn: (message) => void warnings.push(message),
      clock: { setTimeout: (run) => setTimeout(run, 0), clearTimeout: () => undefined, now: () => 0 },
    });
    expect((await listFolder(backend, SAMPLE_FOLDER)).entries).toHaveLength(SAMPLE_ENTRIES.length);
  } finally {
    vi.unstubAllGlobals();
  }
  expect(warnings).toEqual([`The showcase m.json is not served (http://127.0.0.1:5173/m.json: HTTP 404); the generated samples are served instead.`]);
});

it('takes nothing from an opaque address when the page itself has no origin', async () => {
  const warnings: string[] = [];
  const showcase = await loadShowcase('data:application/json,{}', {
    page: 'file:///srv/lorvane/index.html', load: async () => encode(GOOD), decode, warn: (m) => void warnings.push(m),
  });
  expect(showcase).toBeNull();
  expect(warnings).toEqual(['The showcase data:application/json,{} is not served (data:application/json,{} is not on this page\'s server); the generated samples are served instead.']);
});

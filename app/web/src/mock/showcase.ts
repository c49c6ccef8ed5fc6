// A showcase: real sample pictures and documents, named by a JSON manifest on this page's own server,
// served in the sample folder instead of the generated ones. The manifest reads
//   {"pictures": [{"name": "Beach.jpg", "url": "beach.jpg"}], "documents": [{"name": "Guide.pdf", "url": "guide.pdf"}]}
// where each name becomes a file of the sample folder, each url is relative to the manifest, and
// either list may be left out but not both. A showcase that cannot be served whole is not served.

import { rasterPyramid, type Raster, type RasterPyramid } from './raster';
import { byName, SAMPLE_FOLDER, SAMPLE_TIME_MS, type SampleEntry } from './samples';

export interface Showcase {
  entries: SampleEntry[];
  pictures: Map<string, RasterPyramid>;
  // Where the browser itself loads each picture, for its thumbnail.
  pictureAddresses: Map<string, string>;
  documents: Map<string, ArrayBuffer>;
}

export interface ShowcaseSources {
  // The address of the page, whose origin alone may serve the showcase.
  page: string;
  load: (address: string) => Promise<ArrayBuffer>;
  decode: (bytes: ArrayBuffer) => Promise<Raster>;
  warn: (message: string) => void;
}

interface Item {
  name: string;
  url: string;
}

// Pages of another origin could send anything, and an opaque one (a file, a data address) any page's.
function sameOriginAddress(address: string, base: string, page: string): string {
  let url: URL;
  try {
    url = new URL(address, base);
  } catch {
    throw new Error(`${address} is not an address`);
  }
  const origin = new URL(page).origin;
  if (url.origin === 'null' || url.origin !== origin) throw new Error(`${url.href} is not on this page's server`);
  return url.href;
}

const validName = (name: unknown): name is string =>
  typeof name === 'string' && name.trim() !== '' && !/^\.\.?$/.test(name) && !/[/\\\0]/.test(name);

function items(manifest: Record<string, unknown>, key: string): Item[] {
  const list = manifest[key] ?? [];
  if (!Array.isArray(list)) throw new Error(`"${key}" is not a list`);
  return list.map((item: unknown, index) => {
    const { name, url } = (item ?? {}) as Record<string, unknown>;
    if (!validName(name) || typeof url !== 'string') {
      throw new Error(`${key}[${index}] needs a file name without "/" and a url`);
    }
    return { name, url };
  });
}

export function parseManifest(text: string): { pictures: Item[]; documents: Item[] } {
  let manifest: unknown;
  try {
    manifest = JSON.parse(text);
  } catch {
    throw new Error('it is not JSON');
  }
  if (typeof manifest !== 'object' || manifest === null || Array.isArray(manifest)) {
    throw new Error('it is not a JSON object');
  }
  const shape = manifest as Record<string, unknown>;
  const parsed = { pictures: items(shape, 'pictures'), documents: items(shape, 'documents') };
  const names = [...parsed.pictures, ...parsed.documents].map((item) => item.name.toLowerCase());
  if (names.length === 0) throw new Error('it lists no pictures and no documents');
  const twice = names.find((name, index) => names.indexOf(name) !== index);
  if (twice !== undefined) throw new Error(`it names ${twice} twice`);
  return parsed;
}

async function loadAll(address: string, sources: ShowcaseSources): Promise<Showcase> {
  const manifestAddress = sameOriginAddress(address, sources.page, sources.page);
  const fetchItem = async ({ name, url }: Item) => {
    const address = sameOriginAddress(url, manifestAddress, sources.page);
    const bytes = await sources.load(address);
    const entry: SampleEntry = {
      path: `${SAMPLE_FOLDER}/${name}`, name, size: bytes.byteLength, modifiedMs: SAMPLE_TIME_MS, width: null, height: null,
    };
    return { entry, bytes, address };
  };
  const manifest = parseManifest(new TextDecoder().decode(await sources.load(manifestAddress)));
  const showcase: Showcase = { entries: [], pictures: new Map(), pictureAddresses: new Map(), documents: new Map() };
  for (const item of manifest.pictures) {
    const { entry, bytes, address: pictureAddress } = await fetchItem(item);
    const picture = await sources.decode(bytes);
    const pyramid = rasterPyramid(picture);
    if (pyramid.levels.length === 0) {
      throw new Error(`${item.url} did not decode to a picture`);
    }
    showcase.entries.push({ ...entry, width: picture.width, height: picture.height });
    showcase.pictures.set(entry.path, pyramid);
    showcase.pictureAddresses.set(entry.path, pictureAddress);
  }
  for (const item of manifest.documents) {
    const { entry, bytes } = await fetchItem(item);
    showcase.entries.push(entry);
    showcase.documents.set(entry.path, bytes);
  }
  showcase.entries.sort(byName);
  return showcase;
}

// The showcase at the address, or null (after a warning that says why) for the generated samples.
export async function loadShowcase(address: string, sources: ShowcaseSources): Promise<Showcase | null> {
  try {
    return await loadAll(address, sources);
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    sources.warn(`The showcase ${address} is not served (${reason}); the generated samples are served instead.`);
    return null;
  }
}

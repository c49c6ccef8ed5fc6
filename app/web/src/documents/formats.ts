// The picture formats a document is written in: their names and extensions, what the core is sent for
// each, and the stored export preferences the flows start from.

import type { Backend } from '../backend/client';
import { extensionOf } from '../backend/fileTypes';
import type { ExportFormat, ExportOptions, ExportPreferences } from './exportSheet';

export interface PictureFormat {
  id: ExportFormat;
  label: string;
  extension: string;
  transparency: boolean;
}

export const FORMATS: readonly PictureFormat[] = [
  { id: 'png', label: 'PNG', extension: 'png', transparency: true },
  { id: 'jpeg', label: 'JPEG', extension: 'jpg', transparency: false },
  { id: 'webp', label: 'WebP', extension: 'webp', transparency: true },
  { id: 'tiff', label: 'TIFF', extension: 'tiff', transparency: true },
  { id: 'bmp', label: 'BMP', extension: 'bmp', transparency: false },
  { id: 'ora', label: 'OpenRaster (.ora)', extension: 'ora', transparency: true },
];

const BY_EXTENSION: ReadonlyMap<string, ExportFormat> = new Map([
  ['png', 'png'], ['jpg', 'jpeg'], ['jpeg', 'jpeg'], ['webp', 'webp'], ['tif', 'tiff'], ['tiff', 'tiff'], ['bmp', 'bmp'], ['ora', 'ora'],
]);

export const pictureFormat = (id: ExportFormat): PictureFormat => FORMATS.find((f) => f.id === id) ?? FORMATS[0];

// The format a file extension names (any case, without the dot), or null.
export const formatOfExtension = (extension: string): ExportFormat | null => BY_EXTENSION.get(extension.toLowerCase()) ?? null;

export const formatOfPath = (path: string): ExportFormat | null => formatOfExtension(extensionOf(path));

export const DEFAULT_PREFERENCES: ExportPreferences = { format: 'png', quality: 90, lossless: false, compress: false };

const clampQuality = (quality: number) => Math.min(100, Math.max(1, Math.round(quality)));

// What the core is sent: each format takes only the fields it reads.
export function exportOptions(chosen: ExportPreferences): ExportOptions {
  const { format } = chosen;
  const options: ExportOptions = { format };
  const lossy = format === 'jpeg' || (format === 'webp' && !chosen.lossless);
  if (lossy) options.quality = clampQuality(Number.isFinite(chosen.quality) ? chosen.quality : DEFAULT_PREFERENCES.quality);
  if (format === 'webp') options.lossless = chosen.lossless;
  if (format === 'png' && chosen.compress) options.compress = true;
  return options;
}

// The formats a user may store as the default: OpenRaster is chosen per export, never stored.
const STORABLE: ReadonlySet<unknown> = new Set<ExportFormat>(['png', 'jpeg', 'webp', 'tiff', 'bmp']);

type PrefGet = Pick<Backend, 'prefGet'>['prefGet'];

// A value that cannot be read or has the wrong type leaves the default.
const stored = async (prefGet: PrefGet, key: string): Promise<unknown> => prefGet(key).catch(() => null);

export async function readExportPreferences(prefGet: PrefGet): Promise<ExportPreferences> {
  const [format, quality, lossless, compress] = await Promise.all(
    ['export.format', 'export.quality', 'export.webpLossless', 'export.pngCompress'].map((key) => stored(prefGet, key)),
  );
  return {
    format: STORABLE.has(format) ? (format as ExportFormat) : DEFAULT_PREFERENCES.format,
    quality: typeof quality === 'number' && Number.isFinite(quality) ? clampQuality(quality) : DEFAULT_PREFERENCES.quality,
    lossless: typeof lossless === 'boolean' ? lossless : DEFAULT_PREFERENCES.lossless,
    compress: typeof compress === 'boolean' ? compress : DEFAULT_PREFERENCES.compress,
  };
}

// The format a drag out of the window produces.
export async function readDragFormat(prefGet: PrefGet): Promise<ExportFormat> {
  const format = await stored(prefGet, 'export.format');
  return STORABLE.has(format) ? (format as ExportFormat) : DEFAULT_PREFERENCES.format;
}

const PHOTO_EXTENSIONS: ReadonlySet<string> = new Set(['jpg', 'jpeg', 'heic', 'heif', 'avif']);

// The one format the simple layout offers: photos without transparency stay small as JPEG, the rest
// (screenshots, drawings, anything with alpha) keep every pixel as PNG.
export function recommendedFormat(sourcePath: string | null, transparent: boolean): ExportFormat {
  return sourcePath !== null && PHOTO_EXTENSIONS.has(extensionOf(sourcePath)) && !transparent ? 'jpeg' : 'png';
}

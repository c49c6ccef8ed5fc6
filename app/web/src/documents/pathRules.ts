// Where a picture is written: the name the save dialog suggests, what a typed name means for the
// format, and the question before the source file itself is written over.

import { extensionOf } from '../backend/fileTypes';
import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import { normalisePath } from '../main/listing';
import type { ExportPreferences } from './exportSheet';
import { DEFAULT_PREFERENCES, formatOfExtension, pictureFormat } from './formats';

const PICTURE_EXTENSIONS: ReadonlySet<string> = new Set([
  'png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp', 'tif', 'tiff', 'svg', 'svgz', 'ora', 'heic', 'heif', 'avif', 'pdf',
]);

// The folder part of a path with its closing slash, or null for a bare name.
function folderOf(path: string): string | null {
  const slashed = path.replace(/\\/g, '/');
  const at = slashed.lastIndexOf('/');
  return at < 0 ? null : slashed.slice(0, at + 1);
}

// The name without its picture extension; a name that is only an extension (".png") stays whole.
export function stemOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0 || !PICTURE_EXTENSIONS.has(fileName.slice(dot + 1).toLowerCase())) return fileName;
  return fileName.slice(0, dot) || fileName;
}

// In the chosen cloud folder, else beside the source file, else the bare name for the dialog to place.
export function placedName(name: string, sourcePath: string | null, cloudFolder: string | null = null): string {
  const folder = cloudFolder !== null ? cloudFolder.replace(/[\\/]*$/, '/') : sourcePath ? folderOf(sourcePath) : null;
  return `${folder ?? ''}${name}`;
}

export const suggestedPath = (fileName: string, extension: string, sourcePath: string | null, cloudFolder: string | null = null): string =>
  placedName(`${stemOf(fileName)}.${extension}`, sourcePath, cloudFolder);

export interface ChosenPath {
  path: string;
  preferences: ExportPreferences;
}

// A typed extension of another known format wins over the chosen format, with that format's own
// defaults; a name without a known extension gets the chosen one.
export function resolveTypedPath(typed: string, chosen: ExportPreferences): ChosenPath {
  const typedFormat = formatOfExtension(extensionOf(typed));
  if (typedFormat === null) return { path: `${typed}.${pictureFormat(chosen.format).extension}`, preferences: chosen };
  if (typedFormat === chosen.format) return { path: typed, preferences: chosen };
  return { path: typed, preferences: { ...DEFAULT_PREFERENCES, format: typedFormat, compress: chosen.compress } };
}

// File systems here tell case apart, so only the spelling of separators is forgiven.
export const samePath = (a: string, b: string): boolean => normalisePath(a) === normalisePath(b);

export function replaceOriginalQuestion(oraSource: boolean): Confirmation {
  return {
    title: t('Replace the original image?'),
    message: oraSource
      ? t('The original pixels cannot be recovered, and its layers will be merged into one Background layer.')
      : t('The original pixels cannot be recovered.'),
    buttons: [
      { id: 'cancel', label: t('Cancel'), kind: 'primary' },
      { id: 'replace', label: t('Replace'), kind: 'danger' },
    ],
    cancelId: 'cancel',
  };
}

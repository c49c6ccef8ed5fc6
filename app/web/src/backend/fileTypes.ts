// File types the client offers in its dialogs and tests for media.

// Offered by the open dialogs, in this order.
export const OPEN_EXTENSIONS: readonly string[] = [
  'lorvane', 'pdf', 'jpg', 'jpeg', 'png', 'apng', 'webp', 'gif', 'avif', 'bmp',
  'tif', 'tiff', 'svg', 'svgz', 'ora', 'mp4', 'm4v', 'mov', 'webm', 'mkv',
];

// Extensions for which the core is asked whether a file is an animation or a video.
export const MEDIA_EXTENSIONS: readonly string[] = [
  'gif', 'png', 'apng', 'webp', 'avif', 'avifs', 'mp4', 'm4v', 'mov', 'webm', 'mkv', 'ogv', 'avi', '3gp',
];

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export type ExportFormat = 'png' | 'jpeg' | 'webp' | 'tiff' | 'bmp' | 'ora';

const EXPORT_FILTERS: ReadonlyArray<readonly [ExportFormat, DialogFilter]> = [
  ['png', { name: 'PNG', extensions: ['png'] }],
  ['jpeg', { name: 'JPEG', extensions: ['jpg', 'jpeg'] }],
  ['webp', { name: 'WebP', extensions: ['webp'] }],
  ['tiff', { name: 'TIFF', extensions: ['tif', 'tiff'] }],
  ['bmp', { name: 'BMP', extensions: ['bmp'] }],
  ['ora', { name: 'OpenRaster', extensions: ['ora'] }],
];

// The save dialog's filters: the requested format first (PNG when none or unknown), then the others.
export function exportFilters(format?: string): DialogFilter[] {
  const first = EXPORT_FILTERS.find(([id]) => id === format) ?? EXPORT_FILTERS[0];
  return [first, ...EXPORT_FILTERS.filter((entry) => entry !== first)].map(([, filter]) => ({
    name: filter.name,
    extensions: [...filter.extensions],
  }));
}

// The text after the path's last dot, in lower case ("" without a dot).
export function extensionOf(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function isMediaPath(path: string): boolean {
  return MEDIA_EXTENSIONS.includes(extensionOf(path));
}

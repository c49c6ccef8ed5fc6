import { describe, expect, it } from 'vitest';
import type { ExportPreferences } from './exportSheet';
import { exportOptions, formatOfPath, readDragFormat, readExportPreferences, recommendedFormat } from './formats';

const chosen = (over: Partial<ExportPreferences>): ExportPreferences => ({ format: 'png', quality: 90, lossless: false, compress: false, ...over });

describe('picture formats', () => {
  it.each([
    ['/a/b.PNG', 'png'], ['x.jpg', 'jpeg'], ['x.JPEG', 'jpeg'], ['x.webp', 'webp'], ['x.tif', 'tiff'], ['x.tiff', 'tiff'],
    ['x.bmp', 'bmp'], ['x.ora', 'ora'], ['x.gif', null], ['x.png.txt', null], ['jpg', null], ['/a.jpg/b', null],
  ])('%s is %s', (path, format) => {
    expect(formatOfPath(path)).toBe(format);
  });

  it.each([
    ['png plain', chosen({}), { format: 'png' }],
    ['png compressed', chosen({ compress: true, quality: 40 }), { format: 'png', compress: true }],
    ['jpeg clamps and rounds its quality', chosen({ format: 'jpeg', quality: 100.7 }), { format: 'jpeg', quality: 100 }],
    ['jpeg never below 1', chosen({ format: 'jpeg', quality: -3 }), { format: 'jpeg', quality: 1 }],
    ['jpeg ignores lossless and compress', chosen({ format: 'jpeg', quality: 55.4, lossless: true, compress: true }), { format: 'jpeg', quality: 55 }],
    ['lossy webp', chosen({ format: 'webp', quality: 70 }), { format: 'webp', quality: 70, lossless: false }],
    ['lossless webp has no quality', chosen({ format: 'webp', quality: 70, lossless: true }), { format: 'webp', lossless: true }],
    ['tiff takes nothing else', chosen({ format: 'tiff', compress: true, lossless: true }), { format: 'tiff' }],
    ['ora takes nothing else', chosen({ format: 'ora', quality: 5 }), { format: 'ora' }],
  ])('the core is sent only what %s reads', (_, preferences, options) => {
    expect(exportOptions(preferences)).toEqual(options);
  });

  it('reads the stored preferences, rounding the quality', async () => {
    const stored: Record<string, unknown> = { 'export.format': 'webp', 'export.quality': 250, 'export.webpLossless': true, 'export.pngCompress': true };
    const prefGet = async (key: string) => stored[key] as never;
    expect(await readExportPreferences(prefGet)).toEqual({ format: 'webp', quality: 100, lossless: true, compress: true });
    expect(await readDragFormat(prefGet)).toBe('webp');
  });

  it('keeps the defaults for values of the wrong kind and failed reads', async () => {
    const stored: Record<string, unknown> = { 'export.format': 'ora', 'export.quality': '80', 'export.webpLossless': 1 };
    const prefGet = async (key: string) => {
      if (key === 'export.pngCompress') throw { code: 'io', message: 'locked' };
      return stored[key] as never;
    };
    expect(await readExportPreferences(prefGet)).toEqual({ format: 'png', quality: 90, lossless: false, compress: false });
    expect(await readDragFormat(async () => { throw new Error('gone'); })).toBe('png');
  });

  it.each([
    ['/p/photo.JPG', false, 'jpeg'], ['/p/photo.heic', false, 'jpeg'], ['/p/photo.avif', true, 'png'],
    ['/p/shot.png', false, 'png'], [null, false, 'png'],
  ] as const)('recommends for %s (transparent %s) %s', (path, transparent, format) => {
    expect(recommendedFormat(path, transparent)).toBe(format);
  });
});

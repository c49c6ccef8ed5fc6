import { expect, it } from 'vitest';
import { byteSize, fileFacts } from './fileFacts';

it.each([
  [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [102_399, '100 KB'], [99 * 1024 + 512, '99.5 KB'],
  [5 * 1024 ** 2, '5.0 MB'], [300 * 1024 ** 3, '300 GB'], [2 * 1024 ** 4, '2.0 TB'], [2048 * 1024 ** 4, '2048 TB'],
])('%d bytes read %s', (bytes, text) => {
  expect(byteSize(bytes)).toBe(text);
});

const photo = {
  docId: 1, path: '/p/a.jpg', fileName: 'a.jpg', format: 'jpeg', fileSize: 2048, width: 4000, height: 3000,
  iccProfile: 'Display P3', colorConverted: true, sourceBitDepth: 8, hasAlpha: false, derived: false,
};

it('lists a file-backed picture with the facts of its file', () => {
  const modifiedMs = Date.UTC(2024, 2, 5, 14, 7);
  const modified = new Intl.DateTimeFormat('en-GB', { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' })
    .format(modifiedMs);
  expect(fileFacts(photo, { exists: true, isDir: false, size: 1_572_864, modifiedMs }, 'en-GB')).toEqual([
    ['Name', 'a.jpg'], ['Format', 'JPEG'], ['Pixel size', '4000 × 3000 px'], ['File size', '1.5 MB'], ['Modified', modified],
    ['Colour profile', 'Display P3 (converted to sRGB)'], ['Bit depth', '8-bit'], ['Alpha', 'No'],
  ]);
});

it('leaves the file rows out for an edited picture and names the assumed profile', () => {
  const edited = { ...photo, derived: true, iccProfile: null, sourceBitDepth: 16, hasAlpha: true, format: 'png' };
  expect(fileFacts(edited, null, 'en')).toEqual([
    ['Name', 'a.jpg'], ['Format', 'PNG'], ['Pixel size', '4000 × 3000 px'],
    ['Colour profile', 'None embedded (sRGB assumed)'], ['Bit depth', '16-bit'], ['Alpha', 'Yes'],
  ]);
});

import { describe, expect, it } from 'vitest';
import type { ExportPreferences } from './exportSheet';
import { replaceOriginalQuestion, resolveTypedPath, samePath, suggestedPath } from './pathRules';

const png: ExportPreferences = { format: 'png', quality: 40, lossless: true, compress: true };

describe('choosing a path', () => {
  it.each([
    ['shot.png', 'jpg', null, null, 'shot.jpg'],
    ['shot.final.HEIC', 'png', '/home/me/pics/shot.final.HEIC', null, '/home/me/pics/shot.final.png'],
    ['notes.txt', 'png', '/home/me/notes.txt', null, '/home/me/notes.txt.png'],
    ['.png', 'webp', null, null, '.png.webp'],
    ['shot.png', 'png', '/home/me/shot.png', '/cloud/Dropbox/', '/cloud/Dropbox/shot.png'],
    ['shot.pdf', 'tiff', '/shot.pdf', null, '/shot.tiff'],
  ])('%s as %s beside %s in %s is %s', (name, extension, source, cloud, expected) => {
    expect(suggestedPath(name, extension, source, cloud)).toBe(expected);
  });

  it('a ".jpg" typed while PNG is chosen writes a JPEG at quality 90, keeping the compress choice', () => {
    expect(resolveTypedPath('/home/me/out.jpg', png)).toEqual({
      path: '/home/me/out.jpg', preferences: { format: 'jpeg', quality: 90, lossless: false, compress: true },
    });
  });

  it.each([
    ['/home/me/out', '/home/me/out.png'],
    ['/home/me/out.gif', '/home/me/out.gif.png'],
    ['/home/me/out.PNG', '/home/me/out.PNG'],
  ])('%s under PNG becomes %s with the chosen options', (typed, path) => {
    expect(resolveTypedPath(typed, png)).toEqual({ path, preferences: png });
  });

  it('an extension of the chosen format keeps the chosen options', () => {
    const jpeg: ExportPreferences = { ...png, format: 'jpeg' };
    expect(resolveTypedPath('/a/b.jpeg', jpeg)).toEqual({ path: '/a/b.jpeg', preferences: jpeg });
  });

  it.each([
    ['/a/b.png', '/a/b.png', true], ['\\a\\b.png', '/a/b.png', true], ['/a/dir//', '/a/dir', true],
    ['/a/B.png', '/a/b.png', false], ['/a/b.png', '/a/b.png.png', false],
  ])('%s and %s are the same path: %s', (a, b, same) => {
    expect(samePath(a, b)).toBe(same);
  });

  it('asks before the original is replaced, warning about layers for OpenRaster', () => {
    const plain = replaceOriginalQuestion(false);
    expect([plain.title, plain.message, plain.buttons, plain.cancelId]).toEqual([
      'Replace the original image?', 'The original pixels cannot be recovered.',
      [{ id: 'cancel', label: 'Cancel', kind: 'primary' }, { id: 'replace', label: 'Replace', kind: 'danger' }], 'cancel',
    ]);
    expect(replaceOriginalQuestion(true).message)
      .toBe('The original pixels cannot be recovered, and its layers will be merged into one Background layer.');
  });
});

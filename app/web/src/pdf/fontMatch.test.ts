import { describe, expect, it } from 'vitest';
import { analyseFontName, genericFamilyOf, matchFont } from './fontMatch';

describe('reading a PDF font name', () => {
  it.each([
    ['a subset of a PostScript name', 'ABCDEF+TimesNewRomanPS-BoldItalicMT', 'serif', 700, true, ['"Times New Roman"', '"TimesNewRoman"', 'serif']],
    ['a plain face with MT', 'ArialMT', 'sans-serif', 400, false, ['"Arial"', 'sans-serif']],
    ['semibold before bold', 'Inter-SemiBold', 'sans-serif', 600, false, ['"Inter"', 'sans-serif']],
    ['demi alone', 'Futura-Demi', 'sans-serif', 600, false, ['"Futura"', 'sans-serif']],
    ['extra light before light', 'SourceSans3-ExtraLight', 'sans-serif', 200, false, ['"Source Sans 3"', '"SourceSans3"', 'sans-serif']],
    ['ultra bold', 'Roboto-Ultra Bold', 'sans-serif', 800, false, ['"Roboto"', 'sans-serif']],
    ['black', 'Lato-Black', 'sans-serif', 900, false, ['"Lato"', 'sans-serif']],
    ['hairline', 'Lato-Hairline', 'sans-serif', 100, false, ['"Lato"', 'sans-serif']],
    ['medium oblique', 'Helvetica-MediumOblique', 'sans-serif', 500, true, ['"Helvetica"', 'sans-serif']],
    ['a variable weight beats the words', 'Inter_wght2BC0000_opsz100000-Bold', 'sans-serif', 700, false, ['"Inter"', 'sans-serif']],
    ['a variable weight out of range', 'Inter_wght4000000', 'sans-serif', 400, false, ['"Inter"', 'sans-serif']],
    ['nine hex digits are no weight', 'Inter_wght2BC000000-Light', 'sans-serif', 300, false, ['"Inter"', 'sans-serif']],
    ['a monospaced name', 'CourierNewPSMT', 'sans-serif', 400, false, ['"Courier New"', '"CourierNew"', 'monospace']],
    ['style words after the family', 'Georgia Bold Italic', 'serif', 700, true, ['"Georgia"', 'serif']],
    ['a system face', '.SFNS-Regular', 'sans-serif', 400, false, ['system-ui', '-apple-system', 'sans-serif']],
    ['a system monospace', 'SFNSMono-Regular', 'monospace', 400, false, ['ui-monospace', 'monospace']],
    ['a system serif', 'NewYork-Bold', 'serif', 700, false, ['"New York"', '"NewYork"', 'serif']],
    ['no name', '', 'serif', 400, false, ['serif']],
    ['a name of odd characters', 'Font<1>', 'sans-serif', 400, false, ['sans-serif']],
  ] as const)('%s', (_, name, generic, weight, italic, families) => {
    expect(analyseFontName(name, generic)).toEqual({ weight, italic, families });
  });

  it.each([
    ['"Courier New", monospace', 'monospace'],
    ['serif', 'serif'],
    ['sans-serif', 'sans-serif'],
    ['"Open Sans", sans-serif', 'sans-serif'],
  ] as const)('takes the generic family of %s', (fallback, generic) => {
    expect(genericFamilyOf(fallback)).toBe(generic);
  });
});

describe('matching the page font', () => {
  it('puts the face PDF.js loaded first and takes its flags', () => {
    expect(matchFont({ name: 'ABCDEF+Calibri', loadedName: 'g_d0_f1', bold: true, italic: true }, 'sans-serif'))
      .toEqual({ family: '"g_d0_f1", "Calibri", sans-serif', weight: 700, bold: true, italic: true });
  });

  it('lets black win and keeps a semibold bold flag at its own weight', () => {
    expect(matchFont({ name: 'Inter', black: true }, null).weight).toBe(900);
    expect(matchFont({ name: 'Inter-SemiBold', bold: true }, null).weight).toBe(600);
  });

  it('falls back to the font’s own fallback family, then sans-serif', () => {
    expect(matchFont({ name: 'Foo', fallbackName: 'serif' }, null).family).toBe('"Foo", serif');
    expect(matchFont(null, null)).toEqual({ family: 'sans-serif', weight: 400, bold: false, italic: false });
  });
});

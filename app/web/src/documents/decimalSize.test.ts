import { describe, expect, it } from 'vitest';
import { decimalSize } from './decimalSize';

describe('decimal sizes', () => {
  it.each([
    [0, 'en', '0 B'],
    [999, 'en', '999 B'],
    [999.6, 'en', '1 KB'],
    [1000, 'en', '1 KB'],
    [1499, 'en', '1 KB'],
    [1500, 'en', '2 KB'],
    [999_499, 'en', '999 KB'],
    [999_500, 'en', '1.0 MB'],
    [1_250_000, 'en', '1.3 MB'],
    [12_340_000, 'en', '12.3 MB'],
    [999_950_000, 'en', '1.0 GB'],
    [2_500_000_000, 'en', '2.5 GB'],
    [1_234_500_000_000, 'en', '1,234.5 GB'],
    [-5, 'en', '0 B'],
    [512, 'de', '512 B'],
    [45_000, 'de', '45 KB'],
    [1_250_000, 'de', '1,3 MB'],
    [512, 'fr', '512 o'],
    [45_000, 'fr', '45 ko'],
    [45_000, 'ja', '45 KB'],
  ])('%d bytes in %s read %s', (bytes, locale, text) => {
    expect(decimalSize(bytes, locale).replace(/\s/g, ' ')).toBe(text);
  });
});

import { describe, expect, it } from 'vitest';
import { refreshesListingAfter } from './listingCadence';
import { MAX_PICTURE_PIXELS, pageScale, pictureScale } from './pageScale';
import { typedPage } from './PageInput';

describe('page scale', () => {
  it.each([
    [595, 842, 2400 / 842],
    [842, 595, 2400 / 842],
    [100, 200, 4],
    [0, 0, 4],
    [1600, 1000, 1.5],
    [5000, 100, 1.5],
  ])('%d × %d points render at %f', (w, h, scale) => {
    expect(pageScale(w, h)).toBeCloseTo(scale, 10);
  });

  it('keeps an enormous page within the pixel budget and leaves paper sizes alone', () => {
    const poster = 200 * 72;
    const scale = pictureScale(poster, poster);
    expect(scale).toBeLessThan(1.5);
    expect(poster * scale * poster * scale).toBeLessThanOrEqual(MAX_PICTURE_PIXELS * 1.0001);
    expect(pictureScale(595, 842)).toBe(pageScale(595, 842));
  });
});

describe('listing cadence', () => {
  const refreshed = (count: number) => Array.from({ length: count }, (_, i) => i).filter((i) => refreshesListingAfter(i, count));

  it('refreshes after pages 4, 16, 48, 80 … and the last', () => {
    expect(refreshed(100)).toEqual([3, 15, 47, 79, 99]);
    expect(refreshed(300).slice(-3)).toEqual([239, 271, 299]);
  });

  it('lists a one-page PDF once, with its first page, and a short one at its end', () => {
    expect(refreshed(1)).toEqual([]);
    expect(refreshed(3)).toEqual([2]);
    expect(refreshed(16)).toEqual([3, 15]);
  });
});

describe('the typed page', () => {
  it.each([
    ['', 3, null],
    ['0', 3, 1],
    ['3', 3, null],
    ['7', 3, 7],
    ['999', 3, 300],
    ['250', 3, 250],
  ])('%j on page %d of 300 goes to %j', (text, current, page) => {
    expect(typedPage(text, current, 300)).toBe(page);
  });
});

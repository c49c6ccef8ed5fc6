import { describe, expect, it, vi } from 'vitest';
import { boxBetween, deviceSizeText, firstOnly, pickable, readCssWindows, windowUnder } from './pickGeometry';

const SCREEN = { width: 1440, height: 900 };

describe('the pickers', () => {
  it.each([
    [{ x: 10, y: 10 }, { x: 17, y: 210 }, false],
    [{ x: 10, y: 10 }, { x: 18, y: 18 }, true],
    [{ x: 300, y: 300 }, { x: 100, y: 295 }, false],
    [{ x: 300, y: 300 }, { x: 100, y: 100 }, true],
  ])('a region from %o to %o is picked: %s', (a, b, picked) => expect(pickable(boxBetween(a, b))).toBe(picked));

  it('offers the first window under the pointer, cut to this screen', () => {
    const windows = [
      { title: 'Top', rect: { x: 100, y: 100, w: 300, h: 200 } },
      { title: 'Below', rect: { x: 0, y: 0, w: 2000, h: 2000 } },
    ];
    expect(windowUnder(windows, { x: 100, y: 100 }, SCREEN)?.title).toBe('Top');
    expect(windowUnder(windows, { x: 400, y: 150 }, SCREEN)).toEqual({ title: 'Below', rect: { x: 0, y: 0, w: 1440, h: 900 } });
  });

  it('does not offer a window that shows only a 5-pixel strip here', () => {
    const strip = [{ title: 'Next screen', rect: { x: 1435, y: 0, w: 1000, h: 700 } }];
    expect(windowUnder(strip, { x: 1437, y: 300 }, SCREEN)).toBeNull();
    expect(windowUnder([{ title: 'Above', rect: { x: 0, y: -695, w: 600, h: 700 } }], { x: 50, y: 2 }, SCREEN)).toBeNull();
  });

  it('reads the core\'s list, and anything else as region mode', () => {
    expect(readCssWindows([{ rect: { x: 1, y: 2, w: 3, h: 4 }, title: 'A' }, { rect: { x: 'no' } }, null])).toEqual([
      { title: 'A', rect: { x: 1, y: 2, w: 3, h: 4 } },
    ]);
    expect(readCssWindows(null)).toBeNull();
    expect(readCssWindows({ length: 1 })).toBeNull();
  });

  it('labels sizes in device pixels', () => expect(deviceSizeText(100.4, 50, 2)).toBe('201 × 100'));

  it('sends only the first pick', () => {
    const answer = vi.fn();
    const pick = firstOnly(answer);
    pick({ x: 1 });
    pick(null);
    expect(answer.mock.calls).toEqual([[{ x: 1 }]]);
  });
});

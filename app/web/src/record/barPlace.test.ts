import { describe, expect, it } from 'vitest';
import { barPlace, panelRoom } from './barPlace';

const MONITOR = { x: 0, y: 0, w: 1440, h: 900 };
const BAR = { w: 600, h: 80 };
const HERE = { x: 5, y: 5 };

describe('the bar\'s place', () => {
  it.each([
    ['above a region with room above', { x: 400, y: 300, w: 500, h: 300 }, { x: 350, y: 208 }],
    ['below a region at the top', { x: 400, y: 40, w: 500, h: 300 }, { x: 350, y: 352 }],
    ['inside a region as tall as the screen', { x: 0, y: 0, w: 1440, h: 900 }, { x: 420, y: 12 }],
    ['within the monitor\'s sides for a region at the edge', { x: 1300, y: 500, w: 140, h: 100 }, { x: 828, y: 408 }],
    ['never lower than 12 above the bottom', { x: 400, y: 30, w: 500, h: 850 }, { x: 350, y: 42 }],
  ])('%s', (_name, area, place) => expect(barPlace(BAR, MONITOR, area, HERE)).toEqual(place));

  it('honours a larger top inset', () => {
    expect(barPlace(BAR, MONITOR, { x: 0, y: 0, w: 1440, h: 900 }, HERE, 40)).toEqual({ x: 420, y: 40 });
  });

  it('only keeps the bar within the monitor without an area', () => {
    expect(barPlace(BAR, MONITOR, null, { x: 3000, y: 5000 })).toEqual({ x: 3000, y: 820 });
    expect(barPlace(BAR, { x: 0, y: 100, w: 1440, h: 900 }, null, { x: 10, y: -40 })).toEqual({ x: 10, y: 100 });
  });

  it('grows the window for a panel, upwards when there is no room below', () => {
    const bar = { w: 400, h: 80 };
    expect(panelRoom({ x: 100, y: 100, w: 400, h: 80 }, bar, { right: 520, h: 300 }, MONITOR))
      .toEqual({ frame: { x: 100, y: 100, w: 520, h: 388 }, above: false });
    expect(panelRoom({ x: 100, y: 700, w: 400, h: 80 }, bar, { right: 200, h: 300 }, MONITOR))
      .toEqual({ frame: { x: 100, y: 392, w: 400, h: 388 }, above: true });
    expect(panelRoom({ x: 100, y: 200, w: 400, h: 80 }, bar, { right: 200, h: 800 }, MONITOR).above).toBe(false);
  });
});

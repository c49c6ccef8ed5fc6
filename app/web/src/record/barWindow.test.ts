import { describe, expect, it, vi } from 'vitest';
import { BarWindow, type BarWindowCalls } from './barWindow';

function setUp(area = { x: 400, y: 300, w: 500, h: 300 }, at = { x: 0, y: 0 }) {
  const frame = { ...at, width: 400, height: 44 };
  const done: unknown[] = [];
  const calls = {
    windowFrame: vi.fn(async () => ({ ...frame })),
    monitorFrame: vi.fn(async () => ({ x: 0, y: 0, w: 1440, h: 900 })),
    setWindowPlace: vi.fn(async (x: number, y: number) => {
      Object.assign(frame, { x, y });
      done.push(['place', x, y]);
    }),
    setWindowSize: vi.fn(async (w: number, h: number) => {
      Object.assign(frame, { width: w, height: h });
      done.push(['size', w, h]);
    }),
  };
  return { win: new BarWindow(calls as unknown as BarWindowCalls, () => area), done };
}

describe('the bar\'s window', () => {
  it('takes the bar\'s size, rounded up, and its place above the recorded area', async () => {
    const { win, done } = setUp();
    await win.contentSize(599.2, 79.5);
    expect(done).toEqual([['size', 600, 80], ['place', 350, 208]]);
    // Placed already: only the size is set again.
    await win.contentSize(600, 80);
    expect(done.slice(2)).toEqual([['size', 600, 80]]);
  });

  it('only resizes once the user has moved the bar', async () => {
    const { win, done } = setUp();
    win.movedByUser();
    await win.contentSize(600, 80);
    expect(done).toEqual([['size', 600, 80]]);
  });

  it('grows upwards for a panel near the bottom and goes back down when it closes', async () => {
    const { win, done } = setUp({ x: 0, y: 0, w: 1440, h: 900 }, { x: 420, y: 808 });
    win.movedByUser();
    await win.contentSize(600, 80);
    expect(await win.openPanel(300, 200)).toBe(true);
    await win.closePanel();
    expect(done).toEqual([['size', 600, 80], ['place', 420, 600], ['size', 600, 288], ['size', 600, 80], ['place', 420, 808]]);
  });
});

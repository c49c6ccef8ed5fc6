import { describe, expect, it } from 'vitest';
import { checkFullScreen, fullScreenProblems, type FullScreenProbe, type Size, type WindowReading } from './fullScreenCheck';

const MONITOR = { w: 1920, h: 1080 };

describe('what full screen got wrong', () => {
  it.each([
    ['filled exactly', { w: 1920, h: 1080 }, null, false, []],
    ['1 px narrow', { w: 1919, h: 1080 }, null, false, []],
    ['2 px narrow', { w: 1918, h: 1080 }, null, false, ['window width 1918 != monitor 1920']],
    ['2 px wide', { w: 1922, h: 1080 }, null, false, ['window width 1922 != monitor 1920']],
    ['100 px lower, for a panel', { w: 1920, h: 980 }, null, false, []],
    ['101 px lower', { w: 1920, h: 979 }, null, false, ['window height 979 != monitor 1080']],
    ['1 px higher', { w: 1920, h: 1081 }, null, false, []],
    ['2 px higher', { w: 1920, h: 1082 }, null, false, ['window height 1082 != monitor 1080']],
    ['a page 2 px off the window', { w: 1920, h: 1080 }, { w: 1918, h: 1082 }, false, []],
    ['a page 3 px short', { w: 1920, h: 1080 }, { w: 1920, h: 1077 }, false, ['page 1920x1077 != window 1920x1080']],
    ['the overhang left on', { w: 1920, h: 1080 }, null, true, ['transparent overhang still on in full screen']],
  ])('%s', (_, window: Size, page: Size | null, overhang, expected) => {
    expect(fullScreenProblems(window, MONITOR, page ?? window, overhang)).toEqual(expected);
  });
});

// A desktop that takes `lagMs` to carry out a toggle; `jitter` keeps the size from ever settling.
function desktop(options: { startFull?: boolean; lagMs?: number; jitter?: boolean; backTo?: Size } = {}) {
  let now = 0;
  let wanted = options.startFull ?? false;
  let toggledAt = -Infinity;
  let overhang = true;
  const calls: string[] = [];
  const read = (): WindowReading => {
    const full = now - toggledAt >= (options.lagMs ?? 300) ? wanted : !wanted;
    const size = full ? MONITOR : (toggledAt > 0 && options.backTo) || { w: 1280, h: 800 };
    return { full, w: size.w + (options.jitter ? Math.floor(now / 150) % 2 : 0), h: size.h };
  };
  const probe: FullScreenProbe = {
    read: async () => read(),
    monitor: async () => MONITOR,
    toggle: async () => {
      calls.push('toggle');
      wanted = !wanted;
      toggledAt = now;
      overhang = !wanted;
    },
    page: () => ({ w: read().w, h: read().h }),
    overhang: () => overhang,
  };
  const clock = { now: () => now, sleep: async (ms: number) => void (now += ms) };
  return { probe, clock, calls, elapsed: () => now };
}

describe('going into full screen and back', () => {
  it('passes a window that fills the monitor and comes back to its size', async () => {
    const { probe, clock, calls } = desktop();
    const result = await checkFullScreen(probe, clock);
    expect(result).toEqual({
      before: { w: 1280, h: 800 }, full: MONITOR, after: { w: 1280, h: 800 }, monitor: MONITOR, page: MONITOR,
      overhangInFull: false, overhangAfter: true, ok: true, problems: [],
    });
    expect(calls).toEqual(['toggle', 'toggle']);
  });

  it.each([
    ['a window already in full screen', { startFull: true }, 'already in full screen at start'],
    ['a size that keeps changing', { jitter: true }, 'full screen did not settle'],
    ['a desktop slower than the wait', { lagMs: 13_000 }, 'full screen did not settle'],
    ['a window that comes back larger', { backTo: { w: 1282, h: 800 } }, 'size after 1282x800 != before 1280x800'],
  ])('fails %s', async (_, options, problem) => {
    const { probe, clock } = desktop(options);
    const result = await checkFullScreen(probe, clock);
    expect(result.ok).toBe(false);
    expect(result.problems).toContain(problem);
  });

  it('gives up waiting after twelve seconds', async () => {
    const { probe, clock, elapsed } = desktop({ jitter: true });
    await checkFullScreen(probe, clock);
    // Twice the wait, and the pause before the overhang is read again.
    expect(elapsed()).toBeLessThanOrEqual(2 * (12_000 + 150) + 200);
    expect(elapsed()).toBeGreaterThanOrEqual(2 * 12_000);
  });
});

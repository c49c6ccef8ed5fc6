import { describe, expect, it } from 'vitest';
import { cutsSomething, movedEnd, movedStart, trimOffered } from './trim';

describe('trim handles', () => {
  it.each([[0.39, false, false], [0.4, false, true], [12, true, false], [0, false, false]])(
    'a video of %f s (busy %s) offers trimming: %s', (duration, busy, offered) => expect(trimOffered(duration, busy)).toBe(offered));

  it('keeps at least 0.2 s whichever handle is dragged past the other', () => {
    expect(movedStart({ start: 0, end: 5 }, 9)).toEqual({ start: 4.8, end: 5 });
    expect(movedStart({ start: 1, end: 5 }, -3)).toEqual({ start: 0, end: 5 });
    expect(movedEnd({ start: 2, end: 5 }, 0, 10)).toEqual({ start: 2, end: 2.2 });
    expect(movedEnd({ start: 2, end: 5 }, 14, 10)).toEqual({ start: 2, end: 10 });
    expect(movedStart({ start: 0, end: 0.4 }, 0.3).start).toBeCloseTo(0.2);
  });

  it.each([
    [{ start: 0, end: 10 }, false], [{ start: 0.005, end: 9.995 }, false],
    [{ start: 0.02, end: 10 }, true], [{ start: 0, end: 9.98 }, true],
  ])('releasing at %j trims: %s', (range, trims) => expect(cutsSomething(range, 10)).toBe(trims));
});

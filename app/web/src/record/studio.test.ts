import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HELLO_ANSWER, sayHello, type HelloLabel } from './studio';
import { fakeStudio } from './studioFixture';

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const hellos = (studio: ReturnType<typeof fakeStudio>) => studio.to('rec-bar', 'studio-hello').length;

// Each window stops saying hello at its own first answer from the bar, and only at that one.
const MATRIX: readonly { label: HelloLabel; answer: string; other: string }[] = [
  { label: 'rec-draw', answer: 'studio-style', other: 'studio-draw' },
  { label: 'rec-ui', answer: 'studio-draw', other: 'studio-style' },
  { label: 'rec-camera', answer: 'studio-style', other: 'studio-draw' },
];

describe('studio hello', () => {
  it.each(MATRIX)('$label repeats every 300 ms until its first $answer', async ({ label, answer, other }) => {
    expect(HELLO_ANSWER[label]).toBe(answer);
    const studio = fakeStudio();
    sayHello(studio.link, label);
    await vi.advanceTimersByTimeAsync(0);
    expect(studio.to('rec-bar', 'studio-hello')[0].payload).toEqual({ label });
    await vi.advanceTimersByTimeAsync(600);
    expect(hellos(studio)).toBe(3);
    studio.deliver(other, { on: true });
    await vi.advanceTimersByTimeAsync(300);
    expect(hellos(studio)).toBe(4);
    studio.deliver(answer, {});
    await vi.advanceTimersByTimeAsync(3000);
    expect(hellos(studio)).toBe(4);
    expect(studio.listening(answer)).toBe(false);
  });

  it('gives up after 10 s without an answer', async () => {
    const studio = fakeStudio();
    sayHello(studio.link, 'rec-draw');
    await vi.advanceTimersByTimeAsync(9_999);
    const sent = hellos(studio);
    expect(sent).toBe(34);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(hellos(studio)).toBe(sent);
    expect(studio.listening('studio-style')).toBe(false);
  });

  it('keeps on when a send fails', async () => {
    const studio = fakeStudio();
    studio.link.emitTo.mockRejectedValueOnce({ code: 'io', message: 'no such window' });
    sayHello(studio.link, 'rec-ui');
    await vi.advanceTimersByTimeAsync(300);
    expect(studio.link.emitTo).toHaveBeenCalledTimes(2);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { BubbleFrames } from './bubbleFrames';

const box = (x: number) => ({ x, y: 0, w: 200, h: 200 });

describe('the bubble\'s window changes', () => {
  it('reads the window once, then applies changes one after another, the waiting ones collapsed to the newest', async () => {
    const applied: number[] = [];
    let release: () => void = () => undefined;
    const window = {
      read: vi.fn(async () => box(10)),
      apply: vi.fn((frame: { x: number }) => new Promise<void>((done) => {
        applied.push(frame.x);
        release = done;
      })),
    };
    const told = vi.fn();
    const frames = new BubbleFrames(window, told);
    const first = frames.change((f) => ({ ...f, x: f.x + 1 }));
    await vi.waitFor(() => expect(applied).toEqual([11]));
    frames.change((f) => ({ ...f, x: f.x + 100 }));
    frames.change((f) => ({ ...f, x: f.x + 5 }));
    release();
    await vi.waitFor(() => expect(applied).toEqual([11, 16]));
    release();
    await first;
    expect(window.read).toHaveBeenCalledTimes(1);
    expect(told.mock.calls.map((c) => c[0].x)).toEqual([11, 16]);
    expect(frames.frame).toEqual(box(16));
  });

  it('reads the window again after a failed change', async () => {
    const window = { read: vi.fn(async () => box(0)), apply: vi.fn().mockRejectedValueOnce(new Error('gone')).mockResolvedValue(undefined) };
    const frames = new BubbleFrames(window, () => undefined);
    await frames.change((f) => f);
    await frames.change((f) => ({ ...f, x: 7 }));
    expect(window.read).toHaveBeenCalledTimes(2);
    expect(frames.frame).toEqual(box(7));
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EstimateQueue, SETTLE_MS, type EstimateJob } from './estimateQueue';

// Jobs whose answers the test gives by hand, recording the order they were started in.
function harness() {
  const started: string[] = [];
  const pending = new Map<string, { resolve: (n: number) => void; reject: (e: Error) => void }>();
  const runs = new Map<string, number>();
  const job = (key: string): EstimateJob => ({
    key,
    run: () => new Promise<number>((resolve, reject) => {
      started.push(key);
      runs.set(key, (runs.get(key) ?? 0) + 1);
      pending.set(key, { resolve, reject });
    }),
  });
  const settle = async (key: string, bytes: number | Error) => {
    const waiting = pending.get(key)!;
    pending.delete(key);
    if (bytes instanceof Error) waiting.reject(bytes);
    else waiting.resolve(bytes);
    await vi.advanceTimersByTimeAsync(0);
  };
  return { started, runs, job, settle, inFlight: () => [...pending.keys()] };
}

let queue: EstimateQueue;
beforeEach(() => {
  vi.useFakeTimers();
  queue = new EstimateQueue();
});
afterEach(() => {
  queue.stop();
  vi.useRealTimers();
});

describe('the estimate queue', () => {
  it('waits until the needed set has been still, then runs one job at a time in the given order', async () => {
    const h = harness();
    queue.need([h.job('p:png'), h.job('p:jpeg'), h.job('x:lorvane')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS - 1);
    expect(h.started).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.inFlight()).toEqual(['p:png']);
    await h.settle('p:png', 1200);
    expect(h.inFlight()).toEqual(['p:jpeg']);
    await h.settle('p:jpeg', 300);
    await h.settle('x:lorvane', 5000);
    expect(h.started).toEqual(['p:png', 'p:jpeg', 'x:lorvane']);
    expect(['p:png', 'p:jpeg', 'x:lorvane', 'p:webp'].map((k) => queue.estimate(k))).toEqual([1200, 300, 5000, undefined]);
  });

  it('starts the wait again whenever the set changes', async () => {
    const h = harness();
    queue.need([h.job('p:{"format":"jpeg","quality":80}')]);
    await vi.advanceTimersByTimeAsync(150);
    queue.need([h.job('p:{"format":"jpeg","quality":70}')]);
    await vi.advanceTimersByTimeAsync(150);
    expect(h.started).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    expect(h.started).toEqual(['p:{"format":"jpeg","quality":70}']);
  });

  it('keeps results and failures per key and never asks for a known key again', async () => {
    const h = harness();
    const changed = vi.fn();
    queue.subscribe(changed);
    queue.need([h.job('a'), h.job('b')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    await h.settle('a', 10);
    await h.settle('b', new Error('encoder failed'));
    expect([queue.estimate('a'), queue.estimate('b')]).toEqual([10, null]);
    queue.need([h.job('c')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    await h.settle('c', 7);
    queue.need([h.job('b'), h.job('a'), h.job('c')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS * 5);
    expect(h.inFlight()).toEqual([]);
    expect([...h.runs.values()]).toEqual([1, 1, 1]);
    expect(changed).toHaveBeenCalledTimes(3);
  });

  it('follows a new order of the same set at the next pick without waiting again', async () => {
    const h = harness();
    queue.need([h.job('png'), h.job('jpeg'), h.job('webp')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    queue.need([h.job('webp'), h.job('png'), h.job('jpeg')]);
    await h.settle('png', 1);
    expect(h.inFlight()).toEqual(['webp']);
  });

  it('lets a job in flight finish and keeps its result, then waits for the changed set to settle', async () => {
    const h = harness();
    queue.need([h.job('a'), h.job('b')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    queue.need([h.job('c')]);
    await vi.advanceTimersByTimeAsync(50);
    await h.settle('a', 3);
    expect(queue.estimate('a')).toBe(3);
    expect(h.inFlight()).toEqual([]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS - 50);
    expect(h.inFlight()).toEqual(['c']);
    expect(h.started).not.toContain('b');
  });

  it('keeps impossible sizes as unknown', async () => {
    const h = harness();
    queue.need([h.job('nan'), h.job('negative'), h.job('infinite')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    await h.settle('nan', Number.NaN);
    await h.settle('negative', -1);
    await h.settle('infinite', Number.POSITIVE_INFINITY);
    expect(['nan', 'negative', 'infinite'].map((k) => queue.estimate(k))).toEqual([null, null, null]);
  });

  it('drops waiting work on stop, keeps the job in flight, and starts again on the next need', async () => {
    const h = harness();
    queue.need([h.job('a'), h.job('b')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    queue.stop();
    await h.settle('a', 4);
    expect([queue.estimate('a'), h.inFlight()]).toEqual([4, []]);
    queue.need([h.job('c')]);
    queue.stop();
    await vi.advanceTimersByTimeAsync(SETTLE_MS * 3);
    expect(h.started).toEqual(['a']);
    queue.need([h.job('a'), h.job('b')]);
    await vi.advanceTimersByTimeAsync(SETTLE_MS);
    expect(h.inFlight()).toEqual(['b']);
  });
});

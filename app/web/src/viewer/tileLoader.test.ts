import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BACKOFF_MS, TileLoader } from './tileLoader';
import type { WantedTile } from './tiles';

const tile = (level: number, col: number, row: number, dist = 0): WantedTile => ({
  key: `1/${level}/${col}/${row}`, level, col, row, dist,
});

interface Request {
  tile: WantedTile;
  signal: AbortSignal;
  resolve: (bytes: Uint8Array) => void;
  reject: (error: unknown) => void;
}

function loader() {
  const requests: Request[] = [];
  const uploaded: string[] = [];
  const errors: string[] = [];
  const have = new Set<string>();
  const l = new TileLoader(
    {
      fetch: (t, signal) => new Promise((resolve, reject) => requests.push({ tile: t, signal, resolve, reject })),
      upload: (t, bytes) => {
        if (bytes.length === 0) return false;
        uploaded.push(t.key);
        have.add(t.key);
        return true;
      },
      onError: (message) => errors.push(message),
    },
    { setTimeout: (run, ms) => setTimeout(run, ms), clearTimeout: (h) => clearTimeout(h as never), now: () => Date.now() },
  );
  const want = (list: WantedTile[]) => l.setWanted(list, (key) => have.has(key));
  return { l, requests, uploaded, errors, have, want };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('scheduling', () => {
  it('asks for six at a time, coarsest level first and nearest the centre first', async () => {
    const { requests, want, l } = loader();
    want([tile(0, 0, 0, 50), tile(0, 1, 0, 10), tile(2, 0, 0, 0), tile(1, 0, 0, 30), tile(1, 1, 0, 5),
      tile(0, 2, 0, 1), tile(0, 3, 0, 99), tile(0, 4, 0, 70), tile(0, 5, 0, 80), tile(0, 6, 0, 90)]);
    expect(requests.map((r) => r.tile.key)).toEqual(['1/2/0/0', '1/1/1/0', '1/1/0/0', '1/0/2/0', '1/0/1/0', '1/0/0/0']);
    expect([l.inflightCount, l.pendingCount]).toEqual([6, 4]);
    requests[0].resolve(new Uint8Array(4));
    await settle();
    expect(requests.map((r) => r.tile.key).slice(6)).toEqual(['1/0/4/0']);
  });

  // Six sharp tiles and three coarse ones, as a fitted photo after an edit asks for them.
  it('asks for the finest level first when all its tiles fit in one round', async () => {
    const { requests, want, l } = loader();
    const sharp = [0, 1, 2].flatMap((col) => [0, 1].map((row) => tile(2, col, row, 10 * col + row)));
    want([tile(4, 0, 0), tile(3, 0, 0, 5), tile(3, 1, 0, 1), ...sharp]);
    expect(requests.map((r) => r.tile.key)).toEqual(['1/2/0/0', '1/2/0/1', '1/2/1/0', '1/2/1/1', '1/2/2/0', '1/2/2/1']);
    expect(l.pendingCount).toBe(3);
    // Asked again while the round is out, as every frame does: still one round, the coarser ones held back.
    want([tile(4, 0, 0), tile(3, 0, 0, 5), tile(3, 1, 0, 1), ...sharp]);
    expect(requests).toHaveLength(6);
    // The coarser ones wait for the whole round, so as not to share the channel with its last tiles.
    for (const request of requests.slice(0, 5)) request.resolve(new Uint8Array(4));
    await settle();
    expect(requests).toHaveLength(6);
    requests[5].resolve(new Uint8Array(4));
    await settle();
    expect(requests.map((r) => r.tile.key).slice(6), 'then the coarsest').toEqual(['1/4/0/0', '1/3/1/0', '1/3/0/0']);
  });

  it('lets the coarser tiles go when a tile of the sharp round fails and waits for its retry', async () => {
    const { requests, want } = loader();
    want([tile(3, 0, 0), tile(2, 0, 0), tile(2, 1, 0)]);
    expect(requests.map((r) => r.tile.key)).toEqual(['1/2/0/0', '1/2/1/0']);
    requests[0].resolve(new Uint8Array(4));
    requests[1].reject(new Error('offline'));
    await settle();
    expect(requests.map((r) => r.tile.key).slice(2)).toEqual(['1/3/0/0']);
  });

  it('skips what is present and aborts what is no longer wanted, without reporting it', async () => {
    const { requests, want, have, uploaded, errors, l } = loader();
    have.add('1/0/0/0');
    want([tile(0, 0, 0), tile(0, 1, 0)]);
    expect(requests.map((r) => r.tile.key)).toEqual(['1/0/1/0']);
    want([tile(0, 2, 0)]);
    expect(requests[0].signal.aborted).toBe(true);
    requests[0].reject(new DOMException('aborted', 'AbortError'));
    requests[1].resolve(new Uint8Array(4));
    await settle();
    expect(uploaded).toEqual(['1/0/2/0']);
    expect(errors).toEqual([]);
    expect(l.inflightCount).toBe(0);
  });

  it('ignores the late answer of a superseded request', async () => {
    const { requests, want, uploaded } = loader();
    want([tile(0, 0, 0)]);
    want([]);
    requests[0].resolve(new Uint8Array(4));
    await settle();
    expect(uploaded).toEqual([]);
  });

  it('cancels everything', async () => {
    const { requests, want, l, errors } = loader();
    want([tile(0, 0, 0)]);
    requests[0].reject({ code: 'io', message: 'x' });
    await settle();
    l.cancelAll();
    expect(l.inflightCount + l.pendingCount).toBe(0);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(requests).toHaveLength(1);
    expect(errors).toEqual([]);
  });
});

describe('retries', () => {
  it('gives up a tile whose bytes were refused, without retrying it', async () => {
    const { requests, want, l } = loader();
    want([tile(0, 0, 0)]);
    requests[0].resolve(new Uint8Array(0));
    await settle();
    want([tile(0, 0, 0)]);
    await vi.advanceTimersByTimeAsync(10_000);
    want([tile(0, 0, 0)]);
    expect(requests).toHaveLength(1);
    expect(l.failedCount).toBe(1);
  });

  it('tries a failing tile again after 500, 2000 and 5000 ms, then reports it once and gives it up', async () => {
    const { requests, want, errors, l } = loader();
    want([tile(1, 2, 3)]);
    const failures = [
      { code: 'io', message: 'tile 1/2/3: HTTP 500' },
      { code: 'io', message: 'tile 1/2/3: HTTP 500' },
      { code: 'io', message: 'tile 1/2/3: HTTP 500' },
      { code: 'io', message: 'tile 1/2/3: HTTP 503' },
    ];
    for (const [index, delay] of BACKOFF_MS.entries()) {
      requests[index].reject(failures[index]);
      await settle();
      // Wanting it again before its time does not ask for it.
      want([tile(1, 2, 3)]);
      expect(requests).toHaveLength(index + 1);
      await vi.advanceTimersByTimeAsync(delay + 4);
      expect(requests).toHaveLength(index + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(requests).toHaveLength(index + 2);
    }
    requests[3].reject(failures[3]);
    await settle();
    expect(errors).toEqual(['Tile 1/2/3 failed: tile 1/2/3: HTTP 503']);
    want([tile(1, 2, 3)]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(requests).toHaveLength(4);
    expect(l.failedCount).toBe(1);
    // A new picture starts afresh.
    l.cancelAll();
    want([tile(1, 2, 3)]);
    expect(requests).toHaveLength(5);
  });

  it('keeps other tiles loading while one waits for its retry', async () => {
    const { requests, want, uploaded } = loader();
    want([tile(0, 0, 0), tile(0, 1, 0)]);
    requests[0].reject(new Error('offline'));
    requests[1].resolve(new Uint8Array(4));
    await settle();
    expect(uploaded).toEqual(['1/0/1/0']);
    await vi.advanceTimersByTimeAsync(505);
    expect(requests.map((r) => r.tile.key)).toEqual(['1/0/0/0', '1/0/1/0', '1/0/0/0']);
  });
});

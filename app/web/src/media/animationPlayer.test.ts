import { describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { AnimationPlayer, type PlayerHost } from './animationPlayer';
import { MAX_PLAYERS, PlayerCache } from './playerCache';

// A clock and timers the test moves by hand.
function fakeHost() {
  let time = 0;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let ids = 0;
  const host: PlayerHost = {
    now: () => time,
    setTimer: (run, ms) => { ids += 1; timers.push({ at: time + ms, run, id: ids }); return ids; },
    clearTimer: (id) => { timers = timers.filter((t) => t.id !== id); },
    bitmap: async (rgba) => ({ rgba }) as unknown as CanvasImageSource,
  };
  const advance = (ms: number) => {
    const end = time + ms;
    for (let next = timers.sort((a, b) => a.at - b.at)[0]; next && next.at <= end; next = timers.sort((a, b) => a.at - b.at)[0]) {
      timers = timers.filter((t) => t !== next);
      time = next.at;
      next.run();
    }
    time = end;
  };
  return { host, advance, pending: () => timers.length };
}

const info = (delays: number[], side = 2) => ({ id: 7, width: side, height: side, frameWidth: side, frameHeight: side, delays });

function calls(answer: Json, frameBytes = (i: number) => new Uint8Array(16).fill(i)) {
  return { loadAnimation: vi.fn(async () => answer), fetchFrame: vi.fn(async (_id: number, i: number) => frameBytes(i)) };
}

const loaded = async (player: AnimationPlayer) => vi.waitFor(() => expect(player.info).not.toBeNull());

describe('AnimationPlayer', () => {
  it('shows frame 3 for 800 ms of a 100/100/800 animation, telling listeners only on changes', async () => {
    const { host, advance } = fakeHost();
    const backend = calls(info([100, 100, 800]));
    const player = new AnimationPlayer('/a.gif', backend, host);
    const shown: number[] = [];
    player.subscribe(() => shown.push(player.index));
    await loaded(player);
    expect(backend.fetchFrame.mock.calls.map((c) => c[1])).toEqual([0, 1, 2]);
    expect(player.frame(2)?.[0]).toBe(2);
    advance(150);
    advance(100);
    expect(player.index).toBe(2);
    advance(700);
    expect(player.index).toBe(2);
    advance(100);
    expect(player.index).toBe(0);
    expect(shown).toEqual([0, 1, 2, 0]);
  });

  it('never advances when the delays sum to zero', async () => {
    const { host, advance, pending } = fakeHost();
    const player = new AnimationPlayer('/z.gif', calls(info([0, 0])), host);
    player.subscribe(() => undefined);
    await loaded(player);
    advance(10_000);
    expect(player.index).toBe(0);
    expect(pending()).toBe(0);
  });

  it('runs its timer only while someone watches', async () => {
    const { host, advance, pending } = fakeHost();
    const player = new AnimationPlayer('/a.gif', calls(info([100, 100])), host);
    await loaded(player);
    expect(pending()).toBe(0);
    const stop = player.subscribe(() => undefined);
    expect(pending()).toBe(1);
    stop();
    expect(pending()).toBe(0);
    advance(1000);
    player.subscribe(() => undefined);
    expect(player.index).toBe(0); // 1000 ms into a 200 ms loop
  });

  it('plays an animation of 10,000 frames, and a player dropped while loading stops fetching and lets its frames go', async () => {
    const { host, advance } = fakeHost();
    const many = calls(info(Array.from({ length: 10_000 }, () => 10)));
    const player = new AnimationPlayer('/long.gif', many, host);
    player.subscribe(() => undefined);
    await vi.waitFor(() => expect(player.info).not.toBeNull(), { timeout: 10_000 });
    advance(55_555);
    expect(player.index).toBe(5555);

    const slow = calls(info(Array.from({ length: 10_000 }, () => 10)));
    slow.fetchFrame.mockImplementation(async (_id: number, i: number) => {
      await new Promise((r) => setTimeout(r, 1));
      return new Uint8Array(16).fill(i);
    });
    const dropped = new AnimationPlayer('/long.gif', slow, host);
    await vi.waitFor(() => expect(slow.fetchFrame.mock.calls.length).toBeGreaterThan(10));
    dropped.drop();
    const fetched = slow.fetchFrame.mock.calls.length;
    await new Promise((r) => setTimeout(r, 20));
    expect(slow.fetchFrame.mock.calls.length).toBeLessThanOrEqual(fetched + 1);
    expect([dropped.info, dropped.frame(0)]).toEqual([null, undefined]);
  });

  it.each([
    ['a frame of the wrong size', calls(info([100, 100]), (i) => new Uint8Array(i === 1 ? 15 : 16))],
    ['a failing load', { loadAnimation: async () => { throw { code: 'io', message: 'gone' }; }, fetchFrame: vi.fn() }],
    ['a failing frame', { loadAnimation: async () => info([100]), fetchFrame: async () => { throw new Error('HTTP 404'); } }],
    ['an unreadable answer', calls({ id: 1, delays: 'no' })],
  ])('stays without info after %s', async (_case, backend) => {
    const player = new AnimationPlayer('/bad.gif', backend, fakeHost().host);
    await new Promise((r) => setTimeout(r, 0));
    await new Promise((r) => setTimeout(r, 0));
    expect(player.info).toBeNull();
  });
});

describe('PlayerCache', () => {
  it('drops the first player when a fourth arrives, and makes a new one when it comes back', async () => {
    const backend = calls(info([100]));
    const cache = new PlayerCache(backend, fakeHost().host);
    const first = cache.prepare('/1.gif');
    expect(cache.prepare('/1.gif')).toBe(first);
    cache.prepare('/2.gif');
    cache.prepare('/3.gif');
    expect(cache.get('/1.gif')).toBe(first);
    cache.prepare('/4.gif');
    expect(cache.get('/1.gif')).toBeUndefined();
    expect(cache.get('/2.gif')).toBeDefined();
    const again = cache.prepare('/1.gif');
    expect(again).not.toBe(first);
    expect(cache.get('/2.gif')).toBeUndefined();
    expect(['/3.gif', '/4.gif', '/1.gif'].every((p) => cache.get(p))).toBe(true);
    expect(MAX_PLAYERS).toBe(3);
  });

  it('finds a player under its canonical name without counting it twice', () => {
    const cache = new PlayerCache(calls(info([100])), fakeHost().host);
    const player = cache.prepare('/link/a.gif');
    cache.alias('/real/a.gif', '/link/a.gif');
    cache.prepare('/b.gif');
    cache.prepare('/c.gif');
    expect(cache.get('/real/a.gif')).toBe(player);
    cache.prepare('/d.gif');
    expect(cache.get('/real/a.gif')).toBeUndefined();
  });
});

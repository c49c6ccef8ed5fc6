import { expect, it } from 'vitest';
import { BoundedMap, FIRST_PAUSE_MS, LONGEST_PAUSE_MS, TileStore, TileUnavailable } from './caches';

it('evicts the least recently used or the oldest entry, as asked', () => {
  const recent = new BoundedMap<string, number>(2, true);
  const oldest = new BoundedMap<string, number>(2, false);
  for (const map of [recent, oldest]) {
    map.set('a', 1);
    map.set('b', 2);
    map.get('a');
    map.set('c', 3);
  }
  expect([recent.get('a'), recent.get('b')]).toEqual([1, undefined]);
  expect([oldest.get('a'), oldest.get('b')]).toEqual([undefined, 2]);
});

it('shares one request per tile and keeps what arrived', async () => {
  const store = new TileStore();
  let requests = 0;
  const fetch = async () => {
    requests++;
    return new Uint8Array([1, 2, 3, 4]);
  };
  const [a, b] = await Promise.all([store.get('k', fetch), store.get('k', fetch)]);
  expect(a).toBe(b);
  await store.get('k', fetch);
  expect(requests).toBe(1);
});

it('does not ask again for a failed tile before its pause, and pauses longer after each failure', async () => {
  let now = 1000;
  const store = new TileStore(() => now);
  let requests = 0;
  const failing = async (): Promise<Uint8Array> => {
    requests++;
    throw new Error('HTTP 500');
  };
  const retryAt = async () => (await store.get('k', failing).catch((e: TileUnavailable) => e)) as TileUnavailable;
  expect((await retryAt()).retryAt).toBe(1000 + FIRST_PAUSE_MS);
  for (let i = 0; i < 50; i++) await retryAt();
  expect(requests).toBe(1);
  now += FIRST_PAUSE_MS;
  expect((await retryAt()).retryAt).toBe(now + 2 * FIRST_PAUSE_MS);
  expect(requests).toBe(2);
  for (let i = 0; i < 10; i++) {
    now = (await retryAt()).retryAt;
  }
  expect((await retryAt()).retryAt - now).toBe(LONGEST_PAUSE_MS);
  // Once the pause is over a success is kept.
  now += LONGEST_PAUSE_MS;
  expect(await store.get('k', async () => new Uint8Array(4))).toEqual(new Uint8Array(4));
  const before = requests;
  await store.get('k', failing);
  expect(requests).toBe(before);
});

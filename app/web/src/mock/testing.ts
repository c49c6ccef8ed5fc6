// A stand-in backend for tests: a page that records what it was asked, storage in memory, and a clock
// whose waits end at the next turn of the event loop while its time moves only when told.

import type { MockPage } from './commands';
import { createMock, type MockOptions } from './index';
import type { Clock } from './timing';

export const TEST_PAGE = 'http://127.0.0.1:5173/';

export function testMock(
  search = '', storage: Map<string, string> = new Map(), sources: Pick<MockOptions, 'load' | 'decode' | 'warn'> = {},
) {
  let now = 1_000_000;
  const clock: Clock = {
    setTimeout: (run) => setTimeout(run, 0),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    now: () => now,
  };
  const opened: string[] = [];
  const page: MockPage = {
    openTab: (address) => void opened.push(address),
    newWindowAddress: (paths) => `new-window:${paths.join('|')}`,
    close: () => undefined,
    setTitle: () => undefined,
    frame: () => ({ x: 0, y: 0, width: 1200, height: 800 }),
    screen: () => ({ width: 1920, height: 1080, scale: 2 }),
  };
  const mock = createMock({
    address: TEST_PAGE + search,
    clock,
    page,
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => void storage.set(key, value) },
    load: async (address) => new TextEncoder().encode(`loaded ${address}`).buffer as ArrayBuffer,
    ...sources,
  });
  return { ...mock, storage, opened, advance: (ms: number) => void (now += ms) };
}

import { describe, expect, it, vi } from 'vitest';
import type { ImageSummary, Json } from '../backend/records';
import type { RenderStats } from '../viewer/tileRenderer';
import type { FullScreenProbe } from './fullScreenCheck';
import { pictureOf, summaryOf, wholeTile } from './pictureFixture';
import { SelfTest, type WindowFacts } from './selfTest';
import { runSelfTest, type RunContext } from './selfTestRun';

const SHOWN = summaryOf(1, 600, 400);
const TURNED = { ...summaryOf(9, 400, 600), derived: true };
const STATS: RenderStats = { rendererString: 'Mesa', frames: 3, drawP95Ms: 2, tilesLoaded: 6, tilesFailed: 0, idle: true };

// The core and the viewer as a healthy window finds them; `over` breaks one part.
function world(over: {
  calls?: Partial<RunContext['calls']>; stats?: RenderStats | null; sampled?: number; fullScreen?: FullScreenProbe; shortTile?: string; drawFails?: string;
} = {}) {
  let now = 0;
  const pictures = new Map([[1, pictureOf(SHOWN)], [9, pictureOf(TURNED)]]);
  const draws = vi.fn();
  const stats = over.stats === undefined ? STATS : over.stats;
  const calls = {
    fetchTile: vi.fn(async (docId: number, level: number, col: number, row: number) => {
      now += 5;
      return `${docId}/${level}/${col}/${row}` === over.shortTile ? new Uint8Array(3) : wholeTile(pictures.get(docId)!, level, col, row);
    }),
    editImage: vi.fn(async () => {
      now += 40;
      return { summary: TURNED, notes: [] };
    }),
    closeImage: vi.fn(async () => undefined),
    engineStats: vi.fn(async (): Promise<Json> => ({ openImages: 2 })),
    ...over.calls,
  };
  const context: RunContext = {
    calls,
    viewer: () => ({
      // Idle only once it has been asked to draw twice.
      renderStats: () => stats && { ...stats, idle: draws.mock.calls.length >= 2 },
      drawNow: draws,
      drawAndSample: (n) => {
        if (over.drawFails) throw new Error(over.drawFails);
        return { samples: n, nonBackground: over.sampled ?? n };
      },
    }),
    fullScreen: over.fullScreen ?? null,
    platform: 'Test agent',
    clock: { now: () => now, sleep: async (ms) => void (now += ms) },
  };
  return { context, calls, draws };
}

describe('the run', () => {
  it('reports a picture that travels, draws, turns and counts', async () => {
    const { context, calls, draws } = world();
    const report = await runSelfTest(SHOWN, 120, context);
    expect(report).toEqual({
      ok: true,
      platform: 'Test agent',
      webgl2: true,
      renderer: 'Mesa',
      image: { width: 600, height: 400, format: 'png', fileSize: 1234 },
      openMs: 120,
      engineTimings: { decodeMs: 5 },
      // The smallest level, 150 × 100, and all of the full level's 3 × 2 tiles.
      transport: expect.objectContaining({ tiles: 7, failures: 0, bytes: (150 * 100 + 600 * 400) * 4, errors: [] }),
      render: { nonBackgroundRatio: 1, samples: 4, waitedMs: 200, idle: true, frames: 3, drawP95Ms: 2, tilesLoaded: 6, tilesFailed: 0 },
      edit: { ms: 40, width: 400, height: 600, derived: true, tileBytes: 100 * 150 * 4 },
      fullscreen: null,
      engineStats: { openImages: 2 },
      errors: [],
    });
    expect(draws).toHaveBeenCalledTimes(2);
    expect(calls.editImage).toHaveBeenCalledWith(1, { op: 'rotate', quarterTurns: 1 });
    expect(calls.fetchTile).toHaveBeenLastCalledWith(9, 2, 0, 0);
    expect(calls.closeImage).toHaveBeenCalledWith(9);
  });

  const fullScreenFails: FullScreenProbe = {
    read: async () => ({ full: false, w: 1280, h: 800 }),
    monitor: async () => ({ w: 1920, h: 1080 }),
    toggle: async () => undefined,
    page: () => ({ w: 1280, h: 800 }),
    overhang: () => false,
  };

  it.each([
    ['a tile of the wrong length', { shortTile: '1/0/2/1' }, false, ['tile 0/2/1: expected 50688 bytes, got 3']],
    ['a picture without tiles', {}, false, ['transport: the picture has no tiles'], { ...SHOWN, levels: [] }],
    ['a picture drawn over only half its area', { sampled: 2 }, false, []],
    ['a viewer without WebGL2', { stats: null }, false, ['render: WebGL2 is not available']],
    ['a viewer that fails to draw', { drawFails: 'context lost' }, false, ['render: context lost']],
    ['an edit the core refuses', { calls: { editImage: async () => Promise.reject({ code: 'busy', message: 'another edit is running' }) } }, false,
      ['edit: another edit is running']],
    ['an edit that turns nothing', { calls: { editImage: async () => ({ summary: { ...SHOWN, docId: 9, derived: true } }) } }, false,
      ['edit: rotated size 600x400, expected 400x600']],
    ['an edit that makes no derived picture', { calls: { editImage: async () => ({ summary: { ...TURNED, derived: false } }) } }, false, []],
    ['engine statistics that fail', { calls: { engineStats: async () => Promise.reject(new Error('no engine')) } }, true,
      ['engineStats: no engine']],
    ['a full screen that never comes', { fullScreen: fullScreenFails }, false,
      ['fullscreen: full screen did not settle', 'fullscreen: window width 1280 != monitor 1920', 'fullscreen: window height 800 != monitor 1080']],
  ])('notes %s and goes on', async (_, over, ok, errors, shown: ImageSummary = SHOWN) => {
    const { context } = world(over);
    const report = await runSelfTest(shown, 1, context);
    expect(report.ok).toBe(ok);
    expect(report.errors).toEqual(errors);
  });

  it('closes the turned picture when its size is wrong', async () => {
    const { context, calls } = world({ calls: { editImage: async () => ({ summary: { ...SHOWN, docId: 9 } }) } });
    await runSelfTest(SHOWN, 1, context);
    expect(calls.closeImage).toHaveBeenCalledWith(9);
  });
});

describe('when the report is sent', () => {
  const facts = (over: Partial<WindowFacts>): WindowFacts => ({ selfTest: 'on', error: null, shown: null, openMs: null, ...over });
  const settle = () => new Promise((done) => setTimeout(done, 0));

  it.each([
    ['started without a picture', facts({ selfTest: 'no initial path' }), 'no initial path'],
    ['an error banner before the report', facts({ error: { code: 'not_found', message: 'io error: gone' } }), 'not_found: io error: gone'],
  ])('fails at once when %s', async (_, window, error) => {
    const send = vi.fn(async () => undefined);
    new SelfTest(send, world().context).observe(window);
    expect(send.mock.calls).toEqual([[{ ok: false, error, errors: [error] }]]);
  });

  it('fails with the message of an exception of the run', async () => {
    const send = vi.fn(async () => undefined);
    const { context } = world();
    new SelfTest(send, { ...context, viewer: () => { throw new Error('no stage'); } }).observe(facts({ shown: SHOWN }));
    await settle();
    expect(send.mock.calls).toEqual([[{ ok: false, error: 'no stage', errors: ['no stage'] }]]);
  });

  it('does nothing outside the self-test', async () => {
    const send = vi.fn(async () => undefined);
    const selfTest = new SelfTest(send, world().context);
    selfTest.observe(facts({ selfTest: 'off', shown: SHOWN, error: { code: 'io', message: 'x' } }));
    await settle();
    expect(send).not.toHaveBeenCalled();
  });

  it('runs once for the first picture and sends one report, whatever comes after', async () => {
    const send = vi.fn(async () => Promise.reject('self-test is not enabled'));
    const { context, calls } = world();
    const selfTest = new SelfTest(send, context);
    selfTest.observe(facts({ shown: SHOWN, openMs: 7 }));
    selfTest.observe(facts({ shown: TURNED }));
    await vi.waitFor(() => expect(send).toHaveBeenCalled());
    selfTest.observe(facts({ shown: SHOWN, error: { code: 'io', message: 'late' } }));
    await settle();
    expect(send).toHaveBeenCalledTimes(1);
    expect(send.mock.calls[0]).toMatchObject([{ ok: true, openMs: 7 }]);
    expect(calls.editImage).toHaveBeenCalledTimes(1);
  });

  it('reports an error raised while the run goes on, and not the run', async () => {
    const send = vi.fn(async () => undefined);
    const selfTest = new SelfTest(send, world().context);
    selfTest.observe(facts({ shown: SHOWN }));
    selfTest.observe(facts({ shown: SHOWN, error: { code: 'io', message: 'a tile failed' } }));
    await settle();
    await settle();
    expect(send.mock.calls).toEqual([[{ ok: false, error: 'io: a tile failed', errors: ['io: a tile failed'] }]]);
  });
});

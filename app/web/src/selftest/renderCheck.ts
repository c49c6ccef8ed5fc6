// Whether the viewer draws the picture: it is asked to draw until its tiles are in and a frame is out,
// then a few spots of the picture's area are sampled against the stage's background.

import type { RenderStats } from '../viewer/tileRenderer';

// What the self-test asks of the viewer.
export interface ViewerProbe {
  renderStats(): RenderStats | null;
  drawNow(): unknown;
  drawAndSample(n: number): { samples: number; nonBackground: number } | null;
}

export interface RenderResult {
  nonBackgroundRatio: number;
  samples: number;
  waitedMs: number;
  idle: boolean;
  frames: number;
  drawP95Ms: number;
  tilesLoaded: number;
  tilesFailed: number;
}

const WAIT_LIMIT_MS = 20_000;
const DRAW_EVERY_MS = 100;
const SAMPLES = 4;

const ready = (stats: RenderStats | null) => stats !== null && stats.idle && stats.frames >= 1;

export async function checkRender(
  viewer: ViewerProbe, clock: { now: () => number; sleep: (ms: number) => Promise<void> },
): Promise<RenderResult> {
  const started = clock.now();
  while (!ready(viewer.renderStats()) && clock.now() - started < WAIT_LIMIT_MS) {
    viewer.drawNow();
    await clock.sleep(DRAW_EVERY_MS);
  }
  const waitedMs = clock.now() - started;
  const sampled = viewer.drawAndSample(SAMPLES) ?? { samples: 0, nonBackground: 0 };
  const stats = viewer.renderStats();
  if (!stats) throw new Error('the viewer lost its renderer');
  return {
    nonBackgroundRatio: sampled.samples > 0 ? sampled.nonBackground / sampled.samples : 0,
    samples: sampled.samples,
    waitedMs,
    idle: stats.idle,
    frames: stats.frames,
    drawP95Ms: stats.drawP95Ms,
    tilesLoaded: stats.tilesLoaded,
    tilesFailed: stats.tilesFailed,
  };
}

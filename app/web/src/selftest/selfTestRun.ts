// The self-test run over the first picture the window shows: transport, drawing, an edit, full screen
// and the engine's counters, each step's failure noted and the run going on, then one report.

import { normaliseError } from '../backend/errors';
import type { ImageSummary, Json } from '../backend/records';
import { tiledPicture } from '../viewer/tiles';
import { checkEdit, type EditCalls, type EditResult } from './editCheck';
import { checkFullScreen, type FullScreenProbe, type FullScreenResult } from './fullScreenCheck';
import { checkRender, type RenderResult, type ViewerProbe } from './renderCheck';
import { measureTransport, type TransportResult } from './transport';

export interface Clock {
  now(): number;
  sleep(ms: number): Promise<void>;
}

export interface RunContext {
  calls: EditCalls & { engineStats(): Promise<Json> };
  viewer(): ViewerProbe | null;
  // Only inside the native shell: a browser has no window of its own to put into full screen.
  fullScreen: FullScreenProbe | null;
  platform: string;
  clock: Clock;
}

export interface Report {
  ok: boolean;
  platform: string;
  webgl2: boolean;
  renderer: string | null;
  image: { width: unknown; height: unknown; format: unknown; fileSize: unknown };
  openMs: number | null;
  engineTimings: unknown;
  transport: TransportResult | null;
  render: RenderResult | null;
  edit: EditResult | null;
  fullscreen: FullScreenResult | null;
  engineStats: Json;
  errors: string[];
}

export const failureReport = (error: string) => ({ ok: false, error, errors: [error] });

export async function runSelfTest(summary: ImageSummary, openMs: number | null, context: RunContext): Promise<Report> {
  const { calls, clock } = context;
  const errors: string[] = [];
  const step = async <T>(prefix: string, work: () => Promise<T>): Promise<T | null> => {
    try {
      return await work();
    } catch (caught) {
      errors.push(`${prefix}: ${normaliseError(caught).message}`);
      return null;
    }
  };

  const transport = await step('transport', async () => {
    const picture = tiledPicture(summary);
    if (!picture) throw new Error('the picture has no tiles');
    const measured = await measureTransport(picture, calls.fetchTile, clock.now);
    errors.push(...measured.errors);
    return measured;
  });
  const stats = context.viewer()?.renderStats() ?? null;
  // The viewer draws with WebGL2 alone: a machine without it cannot show a picture, so the run fails.
  if (stats === null) errors.push('render: WebGL2 is not available');
  const render = stats ? await step('render', () => checkRender(context.viewer()!, clock)) : null;
  const edit = await step('edit', () => checkEdit(summary, calls, clock.now));
  const probe = context.fullScreen;
  const fullscreen = probe ? await step('fullscreen', () => checkFullScreen(probe, clock)) : null;
  errors.push(...(fullscreen?.problems ?? []).map((problem) => `fullscreen: ${problem}`));
  const engineStats = await step('engineStats', () => calls.engineStats());

  const ok = transport !== null && transport.tiles > 0 && transport.failures === 0 &&
    render !== null && render.nonBackgroundRatio >= 0.9 &&
    edit !== null && edit.derived && edit.tileBytes > 0 &&
    (probe === null || fullscreen?.ok === true);
  return {
    ok,
    platform: context.platform,
    webgl2: stats !== null,
    renderer: stats?.rendererString ?? null,
    image: { width: summary.width, height: summary.height, format: summary.format, fileSize: summary.fileSize },
    openMs,
    engineTimings: summary.timings ?? null,
    transport,
    render,
    edit,
    fullscreen,
    engineStats,
    errors,
  };
}

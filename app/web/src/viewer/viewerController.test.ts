import { expect, it } from 'vitest';
import { ViewerController, type FrameState, type Scheduler } from './viewerController';
import type { Coverage, TileRenderer } from './tileRenderer';
import type { TiledPicture } from './tiles';
import type { View, Viewport } from './viewMath';

// A scheduler whose frames and timers run only when the test says so.
function manualScheduler() {
  let frames: Array<() => void> = [];
  const timers = new Map<number, { at: number; run: () => void }>();
  let now = 0;
  let next = 1;
  const scheduler: Scheduler = {
    requestFrame: (run) => frames.push(run),
    cancelFrame: () => undefined,
    setTimeout: (run, ms) => {
      timers.set(next, { at: now + ms, run });
      return next++;
    },
    clearTimeout: (handle) => void timers.delete(handle as number),
    now: () => now,
  };
  const runFrames = () => {
    const due = frames;
    frames = [];
    due.forEach((run) => run());
    return due.length;
  };
  const advance = (ms: number) => {
    now += ms;
    for (const [id, timer] of [...timers]) {
      if (timer.at > now) continue;
      timers.delete(id);
      timer.run();
    }
  };
  return { scheduler, runFrames, advance };
}

const picture: TiledPicture = {
  docId: 1, width: 8000, height: 6000, tileSize: 512, levels: [{ width: 8000, height: 6000, cols: 16, rows: 12 }],
};

function controller() {
  const clock = manualScheduler();
  const frames: FrameState[] = [];
  const c = new ViewerController({ onFrame: (state) => frames.push(state) }, null, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 1);
  c.setPicture(picture, null);
  clock.runFrames();
  return { c, frames, ...clock };
}

it('compounds wheel ticks during a running zoom into one approach to 1.2^-3', () => {
  const { c, runFrames } = controller();
  c.zoomToPercent(100);
  runFrames();
  const tick = () => c.wheel({ deltaX: 0, deltaY: 100, deltaMode: 0, ctrlKey: false, metaKey: false }, { x: 400, y: 300 }, 'zoom', false);
  tick();
  tick();
  tick();
  let frames = 0;
  while (runFrames() > 0 && frames < 200) frames++;
  expect(c.state.view.scale).toBeCloseTo(1.2 ** -3, 12);
  expect(frames).toBeGreaterThan(3);
});

it('tells the overlays they are interacting until 400 ms after the last pan, then draws once more', () => {
  const { c, frames, runFrames, advance } = controller();
  c.zoomToPercent(100);
  c.userPan(10, 0);
  runFrames();
  expect(frames.at(-1)!.interacting).toBe(true);
  advance(449);
  expect(runFrames()).toBe(0);
  advance(1);
  runFrames();
  expect(frames.at(-1)!.interacting).toBe(false);
});

it('settles a turn: small ones back to 0, others at their snap angle and back 3 s later', () => {
  const rotated: number[] = [];
  const clock = manualScheduler();
  const frames: FrameState[] = [];
  const c = new ViewerController({ onFrame: (s) => frames.push(s), onViewRotate: (d) => rotated.push(d) }, null, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 1);
  c.setPicture(picture, null);
  c.endRotation(12);
  clock.runFrames();
  expect([frames.at(-1)!.rotation, rotated]).toEqual([0, []]);
  c.endRotation(40);
  clock.runFrames();
  expect([frames.at(-1)!.rotation, frames.at(-1)!.rotationEases, rotated]).toEqual([45, true, [45]]);
  clock.advance(2999);
  clock.runFrames();
  expect(frames.at(-1)!.rotation).toBe(45);
  clock.advance(1);
  clock.runFrames();
  expect(frames.at(-1)!.rotation).toBe(0);
  c.endRotation(-170);
  expect(rotated).toEqual([45, 180]);
});

it('refits after a crop change only once a running drag ends', () => {
  const { c } = controller();
  c.zoomToPercent(100);
  c.setDragging(true);
  c.setClip({ x: 100, y: 0, width: 1600, height: 1200 });
  expect(c.state.view.scale).toBe(1);
  c.setDragging(false);
  expect(c.state.fitMode).toBe(true);
  expect(c.state.view).toEqual({ scale: 0.5, cx: 900, cy: 600 });
  // Limits now refer to the crop: half of its fit is the least scale.
  c.zoomToPercent(1);
  expect(c.state.view.scale).toBe(0.25);
});

it('asks for a new picture\'s tiles at once, for its fitted view, before any frame is drawn', () => {
  const clock = manualScheduler();
  const calls: string[] = [];
  const renderer = {
    setDocument: () => calls.push('document'),
    setExtent: () => undefined,
    request: (view: View, viewport: Viewport, dpr: number) => calls.push(`request ${view.scale} ${view.cx} ${view.cy} ${viewport.width} ${dpr}`),
    draw: () => (calls.push('draw'), null),
  } as unknown as TileRenderer;
  const c = new ViewerController({ onFrame: () => undefined }, renderer, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 2);
  c.setPicture(picture, null);
  expect(calls).toEqual(['document', 'request 0.1 4000 3000 800 2']);
  clock.runFrames();
  expect(calls.at(-1)).toBe('draw');
  c.setPicture(null, null);
  expect(calls.filter((call) => call.startsWith('request'))).toHaveLength(1);
});

it('asks ahead for a coming picture\'s tiles in the very view it is then fitted to', () => {
  const clock = manualScheduler();
  const views: [string, number, View][] = [];
  const renderer = {
    setDocument: () => undefined,
    setExtent: () => undefined,
    prefetch: (coming: TiledPicture, view: View) => views.push(['ahead', coming.docId, view]),
    request: (view: View) => views.push(['asked', c.state.picture!.docId, view]),
  } as unknown as TileRenderer;
  const c = new ViewerController({ onFrame: () => undefined }, renderer, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 2);
  c.setPicture(picture, null);
  c.zoomToPercent(100);
  const coming = { ...picture, docId: 2, width: 3000, height: 4000, levels: [{ width: 3000, height: 4000, cols: 6, rows: 8 }] };
  c.expect(coming);
  c.setPicture(coming, null);
  expect(views.slice(1)).toEqual([['ahead', 2, { scale: 0.15, cx: 1500, cy: 2000 }], ['asked', 2, { scale: 0.15, cx: 1500, cy: 2000 }]]);
});

// A renderer whose figures and coverage the test sets, and which notes what it was asked to do.
function figuresRenderer() {
  const figures = { cpuMs: 0, level: 0, drawn: 4, complete: false, loaded: 0, inflight: 2, pending: 1, gpuBytes: 0 };
  const state = { figures, coverage: 'coming' as Coverage | null, calls: [] as string[] };
  const renderer = {
    setDocument: () => undefined,
    setExtent: () => undefined,
    request: () => state.calls.push('request'),
    prefetch: () => undefined,
    coverage: () => state.coverage,
    draw: () => (state.calls.push('draw'), { ...figures }),
  } as unknown as TileRenderer;
  return { renderer, state };
}

it('tells once per picture when a frame first drew every visible tile of its level, coarser ones still coming or not', () => {
  const clock = manualScheduler();
  const { renderer, state } = figuresRenderer();
  const { figures } = state;
  let complete = 0;
  const c = new ViewerController({ onFrame: () => undefined, onPictureComplete: () => complete++ }, renderer, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 1);
  c.setPicture(picture, null);
  clock.runFrames();
  figures.pending = 0;
  c.requestFrame();
  clock.runFrames();
  expect(complete).toBe(0);
  figures.complete = true;
  c.requestFrame();
  clock.runFrames();
  c.requestFrame();
  clock.runFrames();
  expect(complete).toBe(1);
  // A frame with nothing drawn is not a picture on screen, however complete its level.
  figures.drawn = 0;
  state.coverage = 'whole';
  c.setPicture({ ...picture, docId: 2 }, null);
  clock.runFrames();
  expect(complete).toBe(1);
  figures.drawn = 4;
  c.requestFrame();
  clock.runFrames();
  expect(complete).toBe(2);
});


// A picture drawn whole: a picture in its place may be held.
function drawnWhole(onPictureComplete?: () => void) {
  const clock = manualScheduler();
  const { renderer, state } = figuresRenderer();
  state.figures.complete = true;
  const c = new ViewerController({ onFrame: () => undefined, onPictureComplete }, renderer, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 1);
  c.setPicture(picture, null);
  clock.runFrames();
  return { clock, state, c };
}

it.each([
  ['its tiles are all in', 'whole', true],
  ['a tile failed for good', 'short', true],
  ['its tiles are still coming', 'coming', false],
] as const)('draws a picture in place of one drawn whole when %s', (_, coverage, drawn) => {
  const { clock, state, c } = drawnWhole();
  state.calls.length = 0;
  state.coverage = coverage;
  c.expect({ ...picture, docId: 2 });
  c.setPicture({ ...picture, docId: 2 }, null);
  clock.runFrames();
  // Held, the frame only keeps the tiles asked for: the canvas keeps the picture before.
  expect(state.calls).toEqual(['request', drawn ? 'draw' : 'request']);
});

it('shows a held picture as far as its tiles came when they keep it waiting for a second, and notes it once they stop coming', () => {
  let complete = 0;
  const { clock, state, c } = drawnWhole(() => complete++);
  Object.assign(state.figures, { complete: false, pending: 1, inflight: 2 });
  state.coverage = 'coming';
  c.expect({ ...picture, docId: 2 });
  c.setPicture({ ...picture, docId: 2 }, null);
  clock.runFrames();
  clock.advance(999);
  c.requestFrame();
  clock.runFrames();
  expect(state.calls.filter((call) => call === 'draw')).toHaveLength(1);
  clock.advance(1);
  clock.runFrames();
  expect(state.calls.at(-1)).toBe('draw');
  expect(complete).toBe(1);
  // A tile given up for good: nothing more comes, and the picture is as whole as it gets.
  Object.assign(state.figures, { pending: 0, inflight: 0 });
  c.requestFrame();
  clock.runFrames();
  expect(complete).toBe(2);
});

it('holds only a picture it was told of ahead: one opened otherwise shows how far its tiles have come', () => {
  const { clock, state, c } = drawnWhole();
  state.calls.length = 0;
  c.expect({ ...picture, docId: 2 });
  c.setPicture({ ...picture, docId: 3 }, null);
  clock.runFrames();
  expect(state.calls).toEqual(['request', 'draw']);
});

it('draws the first picture at once, coming tiles or not, and a held one as soon as its last tile comes', () => {
  const clock = manualScheduler();
  const { renderer, state } = figuresRenderer();
  let complete = 0;
  const c = new ViewerController({ onFrame: () => undefined, onPictureComplete: () => complete++ }, renderer, clock.scheduler);
  c.setViewport({ width: 800, height: 600 }, 1);
  c.setPicture(picture, null);
  clock.runFrames();
  expect(state.calls).toEqual(['request', 'draw']);
  state.figures.complete = true;
  state.coverage = 'whole';
  c.tileArrived();
  expect(complete, 'no frame waited for').toBe(1);
  c.expect({ ...picture, docId: 2 });
  c.setPicture({ ...picture, docId: 2 }, null);
  state.coverage = 'coming';
  clock.runFrames();
  c.tileArrived();
  expect(state.calls.slice(3)).toEqual(['request', 'request']);
  expect(clock.runFrames()).toBe(1);
  state.coverage = 'whole';
  c.tileArrived();
  expect(complete).toBe(2);
  // Once drawn whole, a tile (of a coarser level) waits for the next frame.
  const draws = state.calls.length;
  c.tileArrived();
  expect(state.calls.length).toBe(draws);
  expect(clock.runFrames()).toBe(1);
});

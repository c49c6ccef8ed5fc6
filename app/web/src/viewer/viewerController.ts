// The viewer's state apart from the page: the view and its limits, fit mode, zoom animation, the
// wheel, the turned view of a rotate gesture and the frame loop. The component feeds it sizes and
// input; it draws through the renderer (when one could be made) and tells the owner what changed.

import type { Rect } from '../backend/records';
import { snapAngle } from './rotation';
import type { DrawFigures, TileRenderer } from './tileRenderer';
import type { TiledPicture } from './tiles';
import {
  clampView, fitView, fromPortable, isNeutral, panBy, portableView, revealView, toPicture, toScreen, zoomAbout,
  type Area, type Point, type PortableView, type View, type Viewport,
} from './viewMath';
import { classifyWheel, type WheelInput, type WheelMode } from './wheel';
import { zoomStep as nextZoomStep } from './zoomAnimation';

export interface FrameState {
  view: View;
  viewport: Viewport;
  interacting: boolean;
  // The turned view (degrees) and whether it eases there.
  rotation: number;
  rotationEases: boolean;
}

export interface ControllerHooks {
  onFrame(state: FrameState): void;
  onZoom?(scale: number, dpr: number, fit: boolean): void;
  onViewScale?(scale: number): void;
  onViewChange?(view: PortableView): void;
  onViewRotate?(degrees: number): void;
  onGestureStart?(): void;
  onGestureUpdate?(scale: number, rotationDegrees: number): void;
  onGestureEnd?(): void;
  // Once per picture: the first frame that drew every visible tile at the level its view needs.
  onPictureComplete?(): void;
}

export interface Scheduler {
  requestFrame(run: () => void): unknown;
  cancelFrame(handle: unknown): void;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

export const browserScheduler: Scheduler = {
  requestFrame: (run) => requestAnimationFrame(run),
  cancelFrame: (handle) => cancelAnimationFrame(handle as number),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};

const INTERACTING_MS = 400;
const SETTLE_REDRAW_MS = 450;
const PINCH_GESTURE_END_MS = 160;
const TURN_BACK_MS = 3000;
// The longest an edit's result is held back for its tiles: then it shows as far as they came.
const HOLD_LIMIT_MS = 1000;
const ZOOM_STEP_IN = 1.25;
const ZOOM_STEP_OUT = 0.8;

export class ViewerController {
  private picture: TiledPicture | null = null;
  private completeSeen = false;
  // A picture told of ahead (an edit's result) in place of one drawn whole is drawn only once its view's
  // tiles are in: until then the canvas keeps the one before, rather than a blank or half-drawn frame.
  private holding = false;
  private holdTimer: unknown = null;
  private expected: number | null = null;
  private view: View = { scale: 1, cx: 0, cy: 0 };
  private viewport: Viewport = { width: 1, height: 1 };
  private dpr = 1;
  private fitMode = true;
  private clip: Rect | null = null;
  private extent: Rect | null = null;
  private frame: unknown = null;
  private lastInteraction = -Infinity;
  private settleTimer: unknown = null;
  private zoomTarget: { scale: number; anchor: Point } | null = null;
  private pinch: { factor: number; timer: unknown } | null = null;
  private dragging = false;
  private refitAfterDrag = false;
  private rotation = 0;
  private rotationEases = false;
  private turnBackTimer: unknown = null;
  private disposed = false;

  constructor(
    private readonly hooks: ControllerHooks,
    private readonly renderer: TileRenderer | null,
    private readonly scheduler: Scheduler = browserScheduler,
  ) {}

  // --- what the owner sets

  setPicture(picture: TiledPicture | null, extent: Rect | null): void {
    this.holding = picture !== null && picture.docId === this.expected && this.completeSeen;
    this.expected = null;
    this.scheduler.clearTimeout(this.holdTimer);
    if (this.holding) this.holdTimer = this.scheduler.setTimeout(() => this.endHold(), HOLD_LIMIT_MS);
    this.picture = picture;
    this.completeSeen = false;
    this.extent = extent;
    this.zoomTarget = null;
    this.renderer?.setDocument(picture);
    this.renderer?.setExtent(picture ? extent : null);
    this.setRotation(0, false);
    if (!picture) {
      this.requestFrame();
      return;
    }
    this.fitNow();
    // The page's first frames can be long in coming: the tiles need not wait for them.
    this.renderer?.request(this.view, this.viewport, this.dpr);
  }

  // A picture about to take this one's place: the tiles of the view it will be fitted to are asked for
  // now, before the page gets round to showing it.
  expect(picture: TiledPicture): void {
    const whole = { x: 0, y: 0, width: picture.width, height: picture.height };
    const view = clampView(fitView(whole, this.viewport), whole, this.viewport, this.dpr);
    this.renderer?.prefetch(picture, view, this.viewport, this.dpr);
    this.expected = picture.docId;
  }

  setExtent(extent: Rect | null): void {
    this.extent = extent;
    this.renderer?.setExtent(this.picture ? extent : null);
    this.refitOrClamp();
  }

  setClip(clip: Rect | null): void {
    this.clip = clip;
    this.refitLater();
  }

  setViewport(viewport: Viewport, dpr: number): void {
    this.viewport = { width: Math.max(1, viewport.width), height: Math.max(1, viewport.height) };
    this.dpr = dpr > 0 ? dpr : 1;
    if (this.fitMode) this.view = fitView(this.area(), this.viewport);
    this.adopt(this.view);
  }

  setDragging(dragging: boolean): void {
    this.dragging = dragging;
    if (!dragging && this.refitAfterDrag) {
      this.refitAfterDrag = false;
      this.fitNow();
    }
  }

  // --- operations for the owner

  fit(): void {
    this.fitNow();
    this.hooks.onViewChange?.(this.getView());
  }

  actual(): void {
    this.zoomToScale(1 / this.dpr);
  }

  zoomToPercent(percent: number): void {
    this.zoomToScale(percent / 100 / this.dpr);
  }

  zoomStep(direction: number): void {
    this.zoomToScale(this.view.scale * (direction > 0 ? ZOOM_STEP_IN : ZOOM_STEP_OUT));
  }

  getView(): PortableView {
    return portableView(this.view, this.area(), this.viewport);
  }

  setView(portable: PortableView): void {
    if (isNeutral(portable)) {
      this.fitNow();
      return;
    }
    this.zoomTarget = null;
    this.fitMode = false;
    this.adopt(fromPortable(portable, this.area(), this.viewport));
  }

  reveal(rect: Rect): void {
    const next = revealView(this.view, this.viewport, rect);
    if (next) this.adopt(next);
  }

  toPicture(screen: Point): Point {
    return toPicture(this.view, this.viewport, screen);
  }

  toScreen(point: Point): Point {
    return toScreen(this.view, this.viewport, point);
  }

  get state(): { view: View; viewport: Viewport; dpr: number; fitMode: boolean; picture: TiledPicture | null } {
    return { view: this.view, viewport: this.viewport, dpr: this.dpr, fitMode: this.fitMode, picture: this.picture };
  }

  // --- user input

  // Zooms at once so that the picture point under `anchor` stays there.
  userZoom(scale: number, anchor: Point): void {
    this.zoomTarget = null;
    this.userChange(zoomAbout(this.view, this.viewport, scale, anchor));
  }

  userPan(dx: number, dy: number): void {
    this.zoomTarget = null;
    this.userChange(panBy(this.view, dx, dy));
  }

  wheel(input: WheelInput, anchor: Point, mode: WheelMode, hasSelection: boolean): void {
    if (!this.picture) return;
    const action = classifyWheel(input, mode);
    if (action.kind === 'pan') {
      this.userPan(-action.dx, -action.dy);
    } else if (action.kind === 'zoom') {
      this.animateZoom(action.factor, anchor);
    } else if (hasSelection) {
      this.pinchSelection(action.factor);
    } else {
      this.userZoom(this.view.scale * action.factor, anchor);
    }
  }

  // Double click: at fit or any scale but 100 % zoom to 100 % about the point, else fit.
  toggleZoom(anchor: Point): void {
    const actual = 1 / this.dpr;
    if (this.fitMode || this.view.scale !== actual) this.userZoom(actual, anchor);
    else this.fit();
  }

  // The turned view while a rotate gesture runs, and where it settles at its end.
  showRotation(degrees: number): void {
    this.setRotation(degrees, false);
  }

  endRotation(raw: number): void {
    const settled = snapAngle(raw);
    this.setRotation(settled, true);
    if (settled === 0) return;
    this.hooks.onViewRotate?.(settled);
    this.scheduler.clearTimeout(this.turnBackTimer);
    this.turnBackTimer = this.scheduler.setTimeout(() => this.setRotation(0, false), TURN_BACK_MS);
  }

  // --- frames

  requestFrame(): void {
    if (this.frame !== null || this.disposed) return;
    this.frame = this.scheduler.requestFrame(() => {
      this.frame = null;
      this.drawFrame();
    });
  }

  // Whether the canvas still shows the picture before this one, an edit's result that the page may be
  // about to show.
  holds(docId: number): boolean {
    return this.picture?.docId === docId ? this.holding : this.expected === docId && this.completeSeen;
  }

  // A tile came: the one that completes a picture's view is drawn at once, not a frame later, which on a
  // busy page can be long in coming.
  tileArrived(): void {
    if (this.picture && !this.completeSeen && this.renderer?.coverage(this.view, this.viewport, this.dpr) === 'whole') this.drawNow();
    else this.requestFrame();
  }

  // Draws a pending frame at once.
  flush(): void {
    if (this.frame === null) return;
    this.scheduler.cancelFrame(this.frame);
    this.frame = null;
    this.drawFrame();
  }

  drawNow(): DrawFigures | null {
    if (this.frame !== null) {
      this.scheduler.cancelFrame(this.frame);
      this.frame = null;
    }
    return this.drawFrame();
  }

  dispose(): void {
    this.disposed = true;
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    for (const timer of [this.settleTimer, this.turnBackTimer, this.pinch?.timer, this.holdTimer]) this.scheduler.clearTimeout(timer);
  }

  // --- inside

  // Fit, zoom limits and panning refer to the crop when one is shown, else to the grown canvas.
  area(): Area {
    const picture = this.picture;
    return this.clip ?? this.extent ?? { x: 0, y: 0, width: picture?.width ?? 0, height: picture?.height ?? 0 };
  }

  private fitNow(): void {
    this.zoomTarget = null;
    this.fitMode = true;
    this.adopt(fitView(this.area(), this.viewport));
  }

  private refitOrClamp(): void {
    if (this.fitMode) this.refitLater();
    else this.adopt(this.view);
  }

  private refitLater(): void {
    if (this.dragging) this.refitAfterDrag = true;
    else this.fitNow();
  }

  private adopt(view: View): void {
    this.view = clampView(view, this.area(), this.viewport, this.dpr);
    this.requestFrame();
  }

  private userChange(view: View): void {
    this.fitMode = false;
    this.adopt(view);
    this.interacted();
    this.hooks.onViewChange?.(this.getView());
  }

  private zoomToScale(scale: number): void {
    this.userZoom(scale, { x: this.viewport.width / 2, y: this.viewport.height / 2 });
  }

  private interacted(): void {
    this.lastInteraction = this.scheduler.now();
    this.scheduler.clearTimeout(this.settleTimer);
    this.settleTimer = this.scheduler.setTimeout(() => this.requestFrame(), SETTLE_REDRAW_MS);
  }

  // Ticks during a running animation move its target, so they compound into one approach.
  private animateZoom(factor: number, anchor: Point): void {
    const from = this.zoomTarget?.scale ?? this.view.scale;
    const target = clampView({ ...this.view, scale: from * factor }, this.area(), this.viewport, this.dpr).scale;
    const running = this.zoomTarget !== null;
    this.zoomTarget = { scale: target, anchor };
    if (!running) this.scheduler.requestFrame(() => this.animationFrame());
  }

  private animationFrame(): void {
    const target = this.zoomTarget;
    if (!target || this.disposed) return;
    const step = nextZoomStep(this.view.scale, target.scale);
    this.fitMode = false;
    this.adopt(zoomAbout(this.view, this.viewport, step.scale, target.anchor));
    this.interacted();
    this.flush();
    if (step.done) {
      this.zoomTarget = null;
      this.hooks.onViewChange?.(this.getView());
    } else {
      this.scheduler.requestFrame(() => this.animationFrame());
    }
  }

  private pinchSelection(factor: number): void {
    if (!this.pinch) {
      this.pinch = { factor: 1, timer: null };
      this.hooks.onGestureStart?.();
    }
    const pinch = this.pinch;
    pinch.factor *= factor;
    this.hooks.onGestureUpdate?.(pinch.factor, 0);
    this.scheduler.clearTimeout(pinch.timer);
    pinch.timer = this.scheduler.setTimeout(() => {
      this.pinch = null;
      this.hooks.onGestureEnd?.();
    }, PINCH_GESTURE_END_MS);
  }

  private setRotation(degrees: number, eases: boolean): void {
    if (this.rotation === degrees && this.rotationEases === eases) return;
    this.rotation = degrees;
    this.rotationEases = eases;
    this.requestFrame();
  }

  private drawFrame(): DrawFigures | null {
    if (this.disposed) return null;
    const figures = this.drawPicture();
    // Drawn whole once the view's level is, or once nothing more is coming (a tile failed for good).
    const settled = figures !== null && (figures.complete || (figures.pending === 0 && figures.inflight === 0));
    if (figures && this.picture && !this.completeSeen && figures.drawn > 0 && settled) {
      this.completeSeen = true;
      this.hooks.onPictureComplete?.();
    }
    this.hooks.onFrame({
      view: this.view, viewport: this.viewport, interacting: this.scheduler.now() - this.lastInteraction < INTERACTING_MS,
      rotation: this.rotation, rotationEases: this.rotationEases,
    });
    this.hooks.onZoom?.(this.view.scale, this.dpr, this.fitMode);
    this.hooks.onViewScale?.(this.view.scale);
    return figures;
  }

  private endHold(): void {
    if (!this.holding) return;
    this.holding = false;
    this.requestFrame();
  }

  private drawPicture(): DrawFigures | null {
    const renderer = this.renderer;
    if (!renderer) return null;
    if (this.holding && renderer.coverage(this.view, this.viewport, this.dpr) === 'coming') {
      renderer.request(this.view, this.viewport, this.dpr);
      return null;
    }
    this.holding = false;
    return renderer.draw(this.view, this.viewport, this.dpr);
  }
}

// Plays an animation from the frames the core decoded: every frame fetched once, kept raw (for the
// redaction previews) and as a drawable bitmap, and the frame to show recomputed by a timer that runs
// only while someone watches.

import type { Json } from '../backend/records';
import { frameAt, MIN_STEP_MS } from './animationTiming';

export interface AnimationInfo {
  id: number;
  width: number;
  height: number;
  frameWidth: number;
  frameHeight: number;
  delays: number[];
}

export interface PlayerCalls {
  loadAnimation(path: string): Promise<Json>;
  fetchFrame(id: number, index: number): Promise<Uint8Array>;
}

// What the player needs of the page: a clock, timers and a way to make a drawable picture.
export interface PlayerHost {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  bitmap(rgba: Uint8ClampedArray, width: number, height: number): Promise<CanvasImageSource>;
}

const whole = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0;

export function readAnimationInfo(answer: Json): AnimationInfo | null {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) return null;
  const { id, width, height, frameWidth, frameHeight, delays } = answer;
  if (![id, width, height, frameWidth, frameHeight].every(whole) || !Array.isArray(delays) || !delays.every(whole)) return null;
  return { id, width, height, frameWidth, frameHeight, delays } as AnimationInfo;
}

export class AnimationPlayer {
  info: AnimationInfo | null = null;
  index = 0;
  private raw: Uint8ClampedArray[] = [];
  private bitmaps: CanvasImageSource[] = [];
  private started = 0;
  private timer: unknown = null;
  private listeners = new Set<() => void>();
  private dropped = false;

  constructor(readonly path: string, private readonly calls: PlayerCalls, private readonly host: PlayerHost) {
    void this.load();
  }

  frame(i: number): Uint8ClampedArray | undefined { return this.raw[i]; }
  bitmap(i: number): CanvasImageSource | undefined { return this.bitmaps[i]; }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    if (this.listeners.size === 1 && this.info) this.tick();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.stop();
    };
  }

  // Stops the timer and lets a load still running end without keeping its frames.
  drop(): void {
    this.dropped = true;
    this.stop();
    this.listeners.clear();
    this.raw = [];
    this.bitmaps = [];
  }

  private async load(): Promise<void> {
    try {
      const info = readAnimationInfo(await this.calls.loadAnimation(this.path));
      if (!info) return;
      const size = info.frameWidth * info.frameHeight * 4;
      for (let i = 0; i < info.delays.length; i += 1) {
        const answer = await this.calls.fetchFrame(info.id, i);
        const bytes = new Uint8ClampedArray(answer.buffer, answer.byteOffset, answer.length);
        // A frame of another size means the core no longer holds what it announced: stop quietly and
        // let the view keep showing the file itself.
        if (this.dropped || bytes.length !== size) return;
        const bitmap = await this.host.bitmap(bytes, info.frameWidth, info.frameHeight);
        // A player dropped meanwhile keeps nothing: its frames are what bounds the window's memory.
        if (this.dropped) return;
        this.raw.push(bytes);
        this.bitmaps.push(bitmap);
      }
      if (this.dropped) return;
      this.info = info;
      this.started = this.host.now();
      this.index = 0;
      this.tell();
      if (this.listeners.size > 0) this.tick();
    } catch {
      // Without `info` the view shows the file through a picture element instead.
    }
  }

  private tick(): void {
    this.stop();
    if (!this.info) return;
    const { index, left } = frameAt(this.info.delays, this.host.now() - this.started);
    if (index !== this.index) {
      this.index = index;
      this.tell();
    }
    if (left === Infinity) return;
    this.timer = this.host.setTimer(() => this.tick(), Math.max(MIN_STEP_MS, left));
  }

  private stop(): void {
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
  }

  private tell(): void {
    this.listeners.forEach((listener) => listener());
  }
}

// A document window's media: what the probe made of each opened file, the animation players, and the
// plain media view with its display transform. No view code.

import type { Backend } from '../backend/client';
import type { MediaInfo } from '../backend/records';
import type { PlayerHost } from './animationPlayer';
import { branchOf, readProbe } from './mediaKinds';
import { applyStep, freshDisplay, undoStep, type DisplayTransform, type TransformStep } from './mediaTransform';
import { PlayerCache } from './playerCache';

export type MediaCalls = Pick<Backend, 'probeMedia' | 'openMedia' | 'loadAnimation' | 'fetchFrame'>;

export interface PlainMedia {
  info: MediaInfo;
  display: DisplayTransform;
  natural: { width: number; height: number } | null;
}

// What opening a path came to: a plain media view now shows it, or it opens as a picture (annotatable
// media prepared first, so that its underlay is ready when the picture shows).
export type MediaOpening = 'plain' | 'picture';

export const browserPlayerHost: PlayerHost = {
  now: () => performance.now(),
  setTimer: (run, ms) => window.setTimeout(run, ms),
  clearTimer: (timer) => window.clearTimeout(timer as number),
  bitmap: (rgba, width, height) => createImageBitmap(new ImageData(new Uint8ClampedArray(rgba), width, height)),
};

export class MediaWindow {
  readonly players: PlayerCache;
  plain: PlainMedia | null = null;
  private infos = new Map<string, MediaInfo>();
  private listeners = new Set<() => void>();

  constructor(private readonly calls: MediaCalls, host: PlayerHost = browserPlayerHost) {
    this.players = new PlayerCache(calls, host);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  infoOf(path: string): MediaInfo | undefined { return this.infos.get(path); }

  // Throws what `openMedia` throws: the caller reports it and nothing opens.
  async open(path: string): Promise<MediaOpening> {
    const probe = readProbe(await this.calls.probeMedia(path).catch(() => null));
    if (!probe) return 'picture';
    const info = await this.calls.openMedia(path);
    if (branchOf(probe) === 'plain') {
      this.plain = { info, display: freshDisplay(), natural: null };
      this.tell();
      return 'plain';
    }
    this.infos.set(path, info);
    if (probe.kind === 'animated') this.players.prepare(path);
    return 'picture';
  }

  // The core answered another (canonical) path for the file just opened as a picture.
  fileUnder(asked: string, answered: string): void {
    const info = this.infos.get(asked);
    if (!info || asked === answered) return;
    this.infos.set(answered, info);
    if (this.players.get(asked)) this.players.alias(answered, asked);
  }

  // A picture opened, or the window emptied: the plain view ends with its transform and undo list.
  closePlain(): void {
    if (!this.plain) return;
    this.plain = null;
    this.tell();
  }

  setNaturalSize(width: number, height: number): void {
    if (!this.plain) return;
    this.plain = { ...this.plain, natural: { width: width || 480, height: height || 270 } };
    this.tell();
  }

  step(step: TransformStep): void {
    if (!this.plain) return;
    this.plain = { ...this.plain, display: applyStep(this.plain.display, step) };
    this.tell();
  }

  // False when the plain view has no transform left to take back.
  undo(): boolean {
    const previous = this.plain && undoStep(this.plain.display);
    if (!this.plain || !previous) return false;
    this.plain = { ...this.plain, display: previous };
    this.tell();
    return true;
  }

  private tell(): void {
    this.listeners.forEach((listener) => listener());
  }
}

// The first page of a PDF being opened, shown as PDF.js drew it while its picture is encoded, stored
// and opened by the core. It gives way to the first picture the viewer draws whole after the page's
// picture was listed to be shown, or at once when the open fails before that.

import { releaseCanvas } from './renderPages';

export interface ShownFirstPage {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
}

export class FirstPageView {
  shown: ShownFirstPage | null = null;
  private listed = false;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  show(canvas: HTMLCanvasElement, size: { width: number; height: number }): void {
    this.drop();
    this.shown = { canvas, ...size };
    this.changed();
  }

  // The page's picture is about to be shown: the next picture the viewer completes is it (or one the
  // user chose instead).
  pictureListed(): void {
    if (this.shown) this.listed = true;
  }

  pictureComplete(): void {
    if (this.listed) this.clear();
  }

  // An open that ended before its picture was listed leaves nothing behind.
  openEnded(): void {
    if (!this.listed) this.clear();
  }

  clear(): void {
    if (!this.shown) return;
    this.drop();
    this.changed();
  }

  private drop(): void {
    if (this.shown) releaseCanvas(this.shown.canvas);
    this.shown = null;
    this.listed = false;
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

// The camera bubble's window changes, one after another: each reads the frame (from the window when
// none is known yet), computes the next one and applies it. Changes asked for while one is applied
// collapse to the newest, so a fast drag never queues up stale frames.

import type { Box } from './bubbleGeometry';

export interface FrameWindow {
  read(): Promise<Box>;
  apply(frame: Box): Promise<void>;
}

export class BubbleFrames {
  frame: Box | null = null;
  private waiting: ((current: Box) => Box) | null = null;
  private running: Promise<void> | null = null;

  constructor(private readonly window: FrameWindow, private readonly applied: (frame: Box) => void) {}

  // The frame as it is now, read from the window when none is known.
  async current(): Promise<Box> {
    this.frame ??= await this.window.read();
    return this.frame;
  }

  change(next: (current: Box) => Box): Promise<void> {
    this.waiting = next;
    this.running ??= this.run().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async run(): Promise<void> {
    while (this.waiting) {
      const next = this.waiting;
      this.waiting = null;
      try {
        const frame = next(await this.current());
        await this.window.apply(frame);
        this.frame = frame;
        this.applied(frame);
      } catch {
        // The window is gone or refused: the next change reads it again.
        this.frame = null;
      }
    }
  }
}

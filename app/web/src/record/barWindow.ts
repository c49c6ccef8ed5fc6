// The recording bar's window follows the bar's content: resized to it, placed beside the recorded area
// unless the user has moved the bar, and grown while a panel is open. Every change waits for the one
// before, so that a resize and a placement never interleave.

import type { Backend } from '../backend/client';
import { barPlace, panelRoom, type Size } from './barPlace';
import type { Box } from './bubbleGeometry';

export type BarWindowCalls = Pick<Backend, 'windowFrame' | 'monitorFrame' | 'setWindowPlace' | 'setWindowSize'>;

// A placement that moves the window by less than this leaves it where it is.
const STILL = 0.5;

export class BarWindow {
  private queue: Promise<void> = Promise.resolve();
  private bar: Size | null = null;
  private userMoved = false;
  private raisedBy = 0;

  constructor(private readonly calls: BarWindowCalls, private readonly area: () => Box | null) {}

  private then(job: () => Promise<void>): Promise<void> {
    this.queue = this.queue.then(job).catch(() => undefined);
    return this.queue;
  }

  private async frame(): Promise<Box> {
    const f = await this.calls.windowFrame();
    return { x: f.x, y: f.y, w: f.width, h: f.height };
  }

  // A screen for a window that is on none (dragged off every monitor): where it was asked to be.
  private async monitor(): Promise<Box | null> {
    return this.calls.monitorFrame().catch(() => null);
  }

  // The user took the bar somewhere: from now on it is only resized.
  movedByUser(): void {
    this.userMoved = true;
  }

  contentSize(width: number, height: number): Promise<void> {
    const size = { w: Math.ceil(width), h: Math.ceil(height) };
    return this.then(async () => {
      this.bar = size;
      await this.calls.setWindowSize(size.w, size.h);
      if (this.userMoved) return;
      const [frame, monitor] = await Promise.all([this.frame(), this.monitor()]);
      if (!monitor) return;
      const place = barPlace(size, monitor, this.area(), frame);
      if (Math.abs(place.x - frame.x) > STILL || Math.abs(place.y - frame.y) > STILL) await this.calls.setWindowPlace(place.x, place.y);
    });
  }

  // Room for a panel of the given right edge and height: true when it opens above the bar.
  async openPanel(right: number, height: number): Promise<boolean> {
    let above = false;
    await this.then(async () => {
      if (!this.bar) return;
      const [frame, monitor] = await Promise.all([this.frame(), this.monitor()]);
      const room = panelRoom(frame, this.bar, { right, h: height }, monitor);
      above = room.above;
      this.raisedBy = frame.y - room.frame.y;
      if (this.raisedBy) await this.calls.setWindowPlace(room.frame.x, room.frame.y);
      await this.calls.setWindowSize(room.frame.w, room.frame.h);
    });
    return above;
  }

  closePanel(): Promise<void> {
    return this.then(async () => {
      if (!this.bar) return;
      await this.calls.setWindowSize(this.bar.w, this.bar.h);
      if (!this.raisedBy) return;
      const frame = await this.frame();
      await this.calls.setWindowPlace(frame.x, frame.y + this.raisedBy);
      this.raisedBy = 0;
    });
  }
}

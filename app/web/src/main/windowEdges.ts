// Resizing a window that has no frame of the desktop's: the page's own edges turn a pointer drag into
// window frames, sent through the core one at a time. No view code.

import type { Point } from '../viewer/viewMath';

export type Edge = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';
export const EDGES: readonly Edge[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'];

export const MIN_WIDTH = 800;
export const MIN_HEIGHT = 500;

// A window's frame in logical points; `top` is the top of its screen's work area when known.
export interface WindowFrame {
  x: number;
  y: number;
  width: number;
  height: number;
  top?: number | null;
}

// What set_window_frame is sent: a coordinate is null when that side of the window stays put.
export interface FrameRequest {
  x: number | null;
  y: number | null;
  width: number;
  height: number;
}

// The frame that dragging `edge` by (dx, dy) from `start` asks for.
export function edgeFrame(edge: Edge, start: WindowFrame, dx: number, dy: number): FrameRequest {
  let { x, y, width, height } = start;
  if (edge.includes('e')) width = Math.max(MIN_WIDTH, start.width + dx);
  if (edge.includes('s')) height = Math.max(MIN_HEIGHT, start.height + dy);
  if (edge.includes('w')) {
    width = Math.max(MIN_WIDTH, start.width - dx);
    x = start.x + start.width - width;
  }
  if (edge.includes('n')) {
    height = Math.max(MIN_HEIGHT, start.height - dy);
    // The title area never goes above the work area, where it could no longer be grabbed.
    if (typeof start.top === 'number') height = Math.min(height, start.y + start.height - start.top);
    y = start.y + start.height - height;
  }
  return {
    x: edge.includes('w') ? Math.round(x) : null,
    y: edge.includes('n') ? Math.round(y) : null,
    width: Math.round(width),
    height: Math.round(height),
  };
}

export interface EdgeDragCalls {
  // Where the pointer is on the desktop, in logical points. The page's own pointer coordinates cannot
  // serve: they are relative to a window that moves under them, and arrive late.
  pointer(): Promise<Point>;
  setWindowFrame(frame: FrameRequest): Promise<void>;
  // The page's own size while the window catches up; null hands it back to the window.
  setPageSize(size: { width: number; height: number } | null): void;
}

// One drag on one edge: each pointer move asks for the frame at the pointer's latest position, with one
// call in flight at a time; moves meanwhile make one more round once it is answered.
export class EdgeDrag {
  private last: FrameRequest;
  private running = false;
  private again = false;
  private pageSized = false;
  private released = false;

  constructor(
    private readonly edge: Edge,
    private readonly start: WindowFrame,
    private readonly pointerStart: Point,
    private readonly calls: EdgeDragCalls,
  ) {
    this.last = { x: start.x, y: start.y, width: start.width, height: start.height };
  }

  move(): void {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    void this.follow();
  }

  // The pointer's last position still counts: one more round, then the page gets its size back.
  release(): void {
    this.released = true;
    this.move();
  }

  private async follow(): Promise<void> {
    do {
      this.again = false;
      try {
        const at = await this.calls.pointer();
        await this.ask(edgeFrame(this.edge, this.start, at.x - this.pointerStart.x, at.y - this.pointerStart.y));
      } catch {
        // A refused frame or a lost pointer leaves the window as it is; the next move tries again.
      }
    } while (this.again);
    this.running = false;
    if (this.released && this.pageSized) {
      this.pageSized = false;
      this.calls.setPageSize(null);
    }
  }

  private async ask(frame: FrameRequest): Promise<void> {
    if (sameFrame(frame, this.last)) return;
    if (frame.width < this.last.width || frame.height < this.last.height) {
      this.calls.setPageSize({ width: frame.width, height: frame.height });
      this.pageSized = true;
    }
    this.last = frame;
    await this.calls.setWindowFrame(frame);
    if (this.pageSized) this.calls.setPageSize({ width: frame.width, height: frame.height });
  }
}

function sameFrame(a: FrameRequest, b: FrameRequest): boolean {
  return (a.x === null || a.x === b.x) && (a.y === null || a.y === b.y) && a.width === b.width && a.height === b.height;
}

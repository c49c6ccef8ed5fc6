// Resizing a window that has no frame of the desktop's: the page's own edges turn a pointer drag into
// window frames, sent through the core one at a time. No view code.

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
  setWindowFrame(frame: FrameRequest): Promise<void>;
  // The page's own size while the window catches up; null hands it back to the window.
  setPageSize(size: { width: number; height: number } | null): void;
}

// One drag on one edge. Pointer positions are in page coordinates, which shift when the window moves:
// the origin moves with the window so that the offset stays the pointer's travel on the screen.
export class EdgeDrag {
  private originX: number;
  private originY: number;
  private windowX: number;
  private windowY: number;
  private last: FrameRequest;
  private pending: FrameRequest | null = null;
  private inFlight = false;
  private pageSized = false;
  private released = false;

  constructor(
    private readonly edge: Edge,
    private readonly start: WindowFrame,
    pointerX: number,
    pointerY: number,
    private readonly calls: EdgeDragCalls,
  ) {
    this.originX = pointerX;
    this.originY = pointerY;
    this.windowX = start.x;
    this.windowY = start.y;
    this.last = { x: start.x, y: start.y, width: start.width, height: start.height };
  }

  move(pointerX: number, pointerY: number): void {
    const frame = edgeFrame(this.edge, this.start, pointerX - this.originX, pointerY - this.originY);
    if (sameFrame(frame, this.last)) return;
    const shown = this.pending ?? this.last;
    if (frame.width < shown.width || frame.height < shown.height) {
      this.calls.setPageSize({ width: frame.width, height: frame.height });
      this.pageSized = true;
    }
    this.last = frame;
    this.pending = frame;
    this.sendPending();
  }

  release(): void {
    this.released = true;
    this.handBackPage();
  }

  private sendPending(): void {
    if (this.inFlight || !this.pending) return;
    const frame = this.pending;
    this.pending = null;
    this.inFlight = true;
    this.calls.setWindowFrame(frame).then(
      () => this.sent(frame),
      () => this.sent(null),
    );
  }

  private sent(frame: FrameRequest | null): void {
    this.inFlight = false;
    if (frame) {
      if (frame.x !== null) {
        this.originX -= frame.x - this.windowX;
        this.windowX = frame.x;
      }
      if (frame.y !== null) {
        this.originY -= frame.y - this.windowY;
        this.windowY = frame.y;
      }
      if (this.pageSized) this.calls.setPageSize({ width: frame.width, height: frame.height });
    }
    this.handBackPage();
    this.sendPending();
  }

  private handBackPage(): void {
    if (!this.released || this.inFlight || this.pending || !this.pageSized) return;
    this.pageSized = false;
    this.calls.setPageSize(null);
  }
}

function sameFrame(a: FrameRequest, b: FrameRequest): boolean {
  return (a.x === null || a.x === b.x) && (a.y === null || a.y === b.y) && a.width === b.width && a.height === b.height;
}

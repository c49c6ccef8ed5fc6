// The title area of a window without the desktop's frame: a press on its empty parts that travels a
// few points hands the move to the desktop (a plain click stays a click, and a double click reaches
// the page). No view code.

export const DRAG_THRESHOLD = 4;

// Controls keep their own pointer meaning; everything else in the title area grabs the window.
export function isEmptyPart(target: EventTarget | null): boolean {
  return target instanceof Element && !target.closest('button, input, select, textarea, a, [role="menu"]');
}

export class TitleBarDrag {
  private pressedAt: { x: number; y: number } | null = null;

  constructor(private readonly startMove: () => void) {}

  // True when the press may become a move: the caller then keeps the pointer's moves coming to it.
  press(button: number, x: number, y: number, emptyPart: boolean): boolean {
    this.pressedAt = button === 0 && emptyPart ? { x, y } : null;
    return this.pressedAt !== null;
  }

  // `held` is whether the primary button is still down: a release missed outside the page ends it.
  move(x: number, y: number, held: boolean): void {
    if (!this.pressedAt) return;
    if (!held) {
      this.pressedAt = null;
      return;
    }
    if (Math.hypot(x - this.pressedAt.x, y - this.pressedAt.y) < DRAG_THRESHOLD) return;
    this.pressedAt = null;
    this.startMove();
  }

  release(): void {
    this.pressedAt = null;
  }
}

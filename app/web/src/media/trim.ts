// The kept range of a video while its trim handles are dragged.

export const MIN_TRIM_DURATION = 0.4; // shorter videos offer no trim
export const MIN_KEPT = 0.2; // a trim always keeps this much
const UNMOVED = 0.01; // handles this close to the ends count as not moved

export interface TrimRange {
  start: number;
  end: number;
}

export const trimOffered = (duration: number, busy: boolean): boolean => !busy && duration >= MIN_TRIM_DURATION;

export const movedStart = (range: TrimRange, position: number): TrimRange =>
  ({ start: Math.max(0, Math.min(position, range.end - MIN_KEPT)), end: range.end });

export const movedEnd = (range: TrimRange, position: number, duration: number): TrimRange =>
  ({ start: range.start, end: Math.min(duration, Math.max(position, range.start + MIN_KEPT)) });

// Whether releasing the handles with this range cuts anything.
export const cutsSomething = (range: TrimRange, duration: number): boolean =>
  range.start > UNMOVED || range.end < duration - UNMOVED;

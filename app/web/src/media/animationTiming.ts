// Which frame of an animation shows at a moment, from the frames' delays alone.

export interface FrameAt {
  index: number;
  left: number; // milliseconds until the next frame; Infinity when the animation never advances
}

export const totalOf = (delays: readonly number[]): number => delays.reduce((sum, d) => sum + d, 0);

export function frameAt(delays: readonly number[], elapsed: number): FrameAt {
  const total = totalOf(delays);
  if (delays.length === 0 || !(total > 0)) return { index: 0, left: Infinity };
  const position = ((elapsed % total) + total) % total;
  let reached = 0;
  for (let index = 0; index < delays.length; index += 1) {
    reached += delays[index];
    if (reached > position) return { index, left: reached - position };
  }
  return { index: delays.length - 1, left: total - position };
}

// Timer steps are never shorter than this, however short a frame's delay.
export const MIN_STEP_MS = 4;

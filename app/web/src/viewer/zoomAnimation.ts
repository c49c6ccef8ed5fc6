// An animated zoom: each frame covers 30 % of the remaining way on a logarithmic scale, so a run of
// wheel ticks compounds into one smooth approach instead of separate jumps.

const EASE = 0.3;
const ARRIVED = 0.003;

// The next scale on the way from `current` to `target`, and whether this step arrives.
export function zoomStep(current: number, target: number): { scale: number; done: boolean } {
  if (Math.abs(Math.log(target / current)) < ARRIVED) return { scale: target, done: true };
  return { scale: current * (target / current) ** EASE, done: false };
}

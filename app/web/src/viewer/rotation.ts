// Turning the view with a two-finger gesture: the angle shown while the fingers move, and where it
// settles when they lift.

const SNAP_ANGLES = [0, 30, -30, 45, -45, 60, -60, 90, -90, 120, -120, 135, -135, 150, -150, 180] as const;
const DEAD_ZONE = 10;
const SHOW_SNAP_WITHIN = 4;

// Into (-180, 180].
export function normaliseAngle(degrees: number): number {
  const turned = degrees % 360;
  const inRange = turned > 180 ? turned - 360 : turned <= -180 ? turned + 360 : turned;
  return inRange === 0 ? 0 : inRange;
}

// The angle a gesture ends at: 0 near 0, else the nearest listed angle (the earlier one on a tie).
export function snapAngle(degrees: number): number {
  const angle = normaliseAngle(degrees);
  if (Math.abs(angle) <= DEAD_ZONE) return 0;
  let best: number = SNAP_ANGLES[0];
  let bestDistance = Infinity;
  for (const candidate of SNAP_ANGLES) {
    const distance = Math.abs(normaliseAngle(angle - candidate));
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// The angle shown while the gesture runs: the snap target once the fingers come near it.
export function displayAngle(raw: number): number {
  if (Math.abs(normaliseAngle(raw)) <= DEAD_ZONE) return 0;
  const target = snapAngle(raw);
  const near = [target - 360, target, target + 360].find((t) => Math.abs(t - raw) <= SHOW_SNAP_WITHIN);
  return near ?? raw;
}

// A turn by any angle as the edit that makes it: none for a full turn, quarter turns for a multiple of
// 90°, else a rotation by the angle between -180° and 180°.

import type { EditOp, Fill } from './operations';

export function turnOp(degrees: number, fill: Fill): EditOp | null {
  if (!Number.isFinite(degrees)) return null;
  // Tenths are counted as whole numbers so that 89.96 and 90 meet exactly.
  const tenths = ((Math.round(degrees * 10) % 3600) + 3600) % 3600;
  if (tenths === 0) return null;
  if (tenths % 900 === 0) return { op: 'rotate', quarterTurns: (tenths / 900) as 1 | 2 | 3 };
  return { op: 'rotateAngle', degrees: (tenths > 1800 ? tenths - 3600 : tenths) / 10, fill };
}

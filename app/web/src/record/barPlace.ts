// Where the recording bar's window goes, in screen points: beside the recorded area, on the area's
// monitor, without hiding what is being recorded when there is room around it.

import type { Box } from './bubbleGeometry';

const GAP = 12;
// How far below the monitor's top the bar must stay: the desktop's top panel lives there.
export const TOP_INSET = 12;

export interface Size {
  w: number;
  h: number;
}

export function barPlace(size: Size, monitor: Box, area: Box | null, current: { x: number; y: number }, topInset = TOP_INSET): { x: number; y: number } {
  const bottom = monitor.y + monitor.h - GAP - size.h;
  if (!area) return { x: current.x, y: Math.max(monitor.y, Math.min(current.y, monitor.y + monitor.h - size.h)) };
  const centred = area.x + (area.w - size.w) / 2;
  const x = Math.max(monitor.x + GAP, Math.min(centred, monitor.x + monitor.w - GAP - size.w));
  const above = area.y - GAP - size.h;
  const below = area.y + area.h + GAP;
  let y: number;
  if (above >= monitor.y + topInset) y = above;
  else if (below <= bottom) y = below;
  else y = Math.max(area.y + GAP, monitor.y + topInset);
  return { x, y: Math.min(y, bottom) };
}

// The room a "More choices" panel needs under the bar, and whether it must open above instead because
// the grown window would cross the monitor's bottom while there is room above.
export function panelRoom(frame: Box, bar: Size, panel: { right: number; h: number }, monitor: Box | null):
  { frame: Box; above: boolean } {
  const extra = panel.h + 8;
  const grown = { x: frame.x, y: frame.y, w: Math.max(bar.w, Math.ceil(panel.right)), h: bar.h + extra };
  const crosses = monitor !== null && grown.y + grown.h > monitor.y + monitor.h;
  const roomAbove = monitor !== null && frame.y - extra >= monitor.y;
  return crosses && roomAbove ? { frame: { ...grown, y: frame.y - extra }, above: true } : { frame: grown, above: false };
}

// The view's arithmetic: which picture point sits at the viewport's centre and at what scale, kept
// within the limits that stop the user from losing the picture. CSS pixels on screen, picture pixels
// in the area.

export interface View {
  // CSS pixels per picture pixel.
  scale: number;
  cx: number;
  cy: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

// A view as fractions of the area, so that two viewers of different sizes can show the same place.
export interface PortableView {
  zoom: number;
  fx: number;
  fy: number;
}

const MAX_DEVICE_SCALE = 32;
const NEUTRAL_TOLERANCE = 1e-6;

// Fitting never enlarges: a small picture is shown at one CSS pixel per picture pixel.
export function fitScale(area: Area, viewport: Viewport): number {
  if (area.width <= 0 || area.height <= 0 || viewport.width <= 0 || viewport.height <= 0) return 1;
  return Math.min(1, viewport.width / area.width, viewport.height / area.height);
}

export function fitView(area: Area, viewport: Viewport): View {
  return { scale: fitScale(area, viewport), cx: area.x + area.width / 2, cy: area.y + area.height / 2 };
}

export function scaleLimits(area: Area, viewport: Viewport, dpr: number): { min: number; max: number } {
  const min = fitScale(area, viewport) / 2;
  return { min, max: Math.max(MAX_DEVICE_SCALE / dpr, min) };
}

function clampAxis(centre: number, start: number, extent: number, half: number): number {
  if (extent <= 2 * half) return start + extent / 2;
  return Math.min(Math.max(centre, start + half), start + extent - half);
}

// The picture's edges never come inside the viewport; a picture smaller than it stays centred.
export function clampView(view: View, area: Area, viewport: Viewport, dpr: number): View {
  const { min, max } = scaleLimits(area, viewport, dpr);
  const scale = Math.min(Math.max(view.scale, min), max);
  return {
    scale,
    cx: clampAxis(view.cx, area.x, area.width, viewport.width / scale / 2),
    cy: clampAxis(view.cy, area.y, area.height, viewport.height / scale / 2),
  };
}

export function toScreen(view: View, viewport: Viewport, p: Point): Point {
  return {
    x: (p.x - view.cx) * view.scale + viewport.width / 2,
    y: (p.y - view.cy) * view.scale + viewport.height / 2,
  };
}

export function toPicture(view: View, viewport: Viewport, s: Point): Point {
  return {
    x: (s.x - viewport.width / 2) / view.scale + view.cx,
    y: (s.y - viewport.height / 2) / view.scale + view.cy,
  };
}

// The picture point under `anchor` (screen) stays under it.
export function zoomAbout(view: View, viewport: Viewport, scale: number, anchor: Point): View {
  const fixed = toPicture(view, viewport, anchor);
  return {
    scale,
    cx: fixed.x - (anchor.x - viewport.width / 2) / scale,
    cy: fixed.y - (anchor.y - viewport.height / 2) / scale,
  };
}

// Moving the content by (dx, dy) screen pixels moves the centre the other way.
export function panBy(view: View, dx: number, dy: number): View {
  return { scale: view.scale, cx: view.cx - dx / view.scale, cy: view.cy - dy / view.scale };
}

const REVEAL_MARGIN = 48;

// Null when the rectangle already lies well inside the viewport; else the view centred on it.
export function revealView(view: View, viewport: Viewport, rect: Area): View | null {
  const a = toScreen(view, viewport, { x: rect.x, y: rect.y });
  const b = toScreen(view, viewport, { x: rect.x + rect.width, y: rect.y + rect.height });
  const inside = a.x >= REVEAL_MARGIN && a.y >= REVEAL_MARGIN && b.x <= viewport.width - REVEAL_MARGIN &&
    b.y <= viewport.height - REVEAL_MARGIN;
  if (inside) return null;
  return { scale: view.scale, cx: rect.x + rect.width / 2, cy: rect.y + rect.height / 2 };
}

export function portableView(view: View, area: Area, viewport: Viewport): PortableView {
  const fit = fitScale(area, viewport);
  return {
    zoom: fit === 0 ? 1 : view.scale / fit,
    fx: area.width ? (view.cx - area.x) / area.width : 0.5,
    fy: area.height ? (view.cy - area.y) / area.height : 0.5,
  };
}

export function isNeutral(portable: PortableView): boolean {
  return Math.abs(portable.zoom - 1) <= NEUTRAL_TOLERANCE && Math.abs(portable.fx - 0.5) <= NEUTRAL_TOLERANCE &&
    Math.abs(portable.fy - 0.5) <= NEUTRAL_TOLERANCE;
}

const fraction = (f: number) => (Number.isFinite(f) ? Math.min(Math.max(f, 0), 1) : 0.5);

// The view a portable record stands for here, unclamped; the neutral record is a fit.
export function fromPortable(portable: PortableView, area: Area, viewport: Viewport): View {
  if (isNeutral(portable)) return fitView(area, viewport);
  const zoom = Number.isFinite(portable.zoom) && portable.zoom > 0 ? portable.zoom : 1;
  return {
    scale: zoom * fitScale(area, viewport),
    cx: area.x + fraction(portable.fx) * area.width,
    cy: area.y + fraction(portable.fy) * area.height,
  };
}

// The zoom shown to the user: device pixels per picture pixel, in whole percent.
export function zoomPercent(scale: number, dpr: number): number {
  return Math.round(scale * dpr * 100);
}

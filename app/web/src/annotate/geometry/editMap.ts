// How annotations follow the picture when an edit changes its geometry: the point map of each
// operation, and an annotation carried through a map (which may be projective) by its local linear part.

import { textBox } from './bounds';
import { snapRectToPixels } from './shapes';
import { rotationOf, withRotation, type Annotation, type Measure, type Point, type Rect } from './types';
import { boxOf, centreOf, cornersOf, degrees, dist, radians, rotateAbout } from './vec';

export type PointMap = (p: Point) => Point;

export type EditOperation =
  | { op: 'rotate'; quarterTurns: number }
  | { op: 'flip'; axis: 'horizontal' | 'vertical' }
  | { op: 'crop'; rect: Rect }
  | { op: 'extend'; left: number; top: number; right: number; bottom: number }
  | { op: 'upscale'; factor: number }
  | { op: 'resize'; width: number; height: number }
  | { op: 'rotateAngle'; degrees: number; fill?: string }
  | { op: 'perspective'; quad: Point[] }
  | { op: 'redEye' | 'removeBackground' | 'adjust' | 'clear' };

export interface Size {
  width: number;
  height: number;
}

export function pointMapForEdit(operation: EditOperation, before: Size, after: Size): PointMap | null {
  const W = before.width;
  const H = before.height;
  switch (operation.op) {
    case 'rotate': {
      const turns = ((Math.round(operation.quarterTurns) % 4) + 4) % 4;
      if (turns === 1) return (p) => ({ x: H - p.y, y: p.x });
      if (turns === 2) return (p) => ({ x: W - p.x, y: H - p.y });
      if (turns === 3) return (p) => ({ x: p.y, y: W - p.x });
      return null;
    }
    case 'flip':
      return operation.axis === 'horizontal' ? (p) => ({ x: W - p.x, y: p.y }) : (p) => ({ x: p.x, y: H - p.y });
    case 'crop': {
      const corner = snapRectToPixels(operation.rect, W, H);
      return (p) => ({ x: p.x - corner.x, y: p.y - corner.y });
    }
    case 'extend':
      return (p) => ({ x: p.x + operation.left, y: p.y + operation.top });
    case 'upscale':
      return (p) => ({ x: p.x * operation.factor, y: p.y * operation.factor });
    case 'resize':
      return (p) => ({ x: (p.x * after.width) / W, y: (p.y * after.height) / H });
    case 'rotateAngle': {
      const from = { x: W / 2, y: H / 2 };
      return (p) => {
        const q = rotateAbout(p, from, operation.degrees);
        return { x: q.x - from.x + after.width / 2, y: q.y - from.y + after.height / 2 };
      };
    }
    case 'perspective': {
      const targets = [{ x: 0, y: 0 }, { x: after.width, y: 0 }, { x: after.width, y: after.height }, { x: 0, y: after.height }];
      return projectiveMap(operation.quad, targets);
    }
    default:
      return null;
  }
}

// The projective matrix (row after row, the last entry 1) sending four points to four others, by
// Gauss–Jordan elimination with partial pivoting; null when the points leave the system singular.
export function projectiveMatrix(from: readonly Point[], to: readonly Point[]): number[] | null {
  if (from.length !== 4 || to.length !== 4) return null;
  const rows: number[][] = [];
  for (let i = 0; i < 4; i++) {
    const { x, y } = from[i];
    const { x: u, y: v } = to[i];
    rows.push([x, y, 1, 0, 0, 0, -u * x, -u * y, u]);
    rows.push([0, 0, 0, x, y, 1, -v * x, -v * y, v]);
  }
  for (let col = 0; col < 8; col++) {
    let pivot = col;
    for (let r = col + 1; r < 8; r++) if (Math.abs(rows[r][col]) > Math.abs(rows[pivot][col])) pivot = r;
    if (!(Math.abs(rows[pivot][col]) >= 1e-12)) return null;
    [rows[col], rows[pivot]] = [rows[pivot], rows[col]];
    const lead = rows[col][col];
    for (let c = col; c < 9; c++) rows[col][c] /= lead;
    for (let r = 0; r < 8; r++) {
      if (r === col || rows[r][col] === 0) continue;
      const k = rows[r][col];
      for (let c = col; c < 9; c++) rows[r][c] -= k * rows[col][c];
    }
  }
  return [...rows.map((row) => row[8]), 1];
}

export function projectiveMap(from: readonly Point[], to: readonly Point[]): PointMap | null {
  const m = projectiveMatrix(from, to);
  if (!m) return null;
  const [a, b, c, d, e, f, g, h] = m;
  return (p) => {
    const w = g * p.x + h * p.y + 1;
    return { x: (a * p.x + b * p.y + c) / w, y: (d * p.x + e * p.y + f) / w };
  };
}

interface Local {
  // Columns of the linear part at a point.
  dx: Point;
  dy: Point;
  det: number;
  k: number;
}

function localLinear(map: PointMap, at: Point): Local {
  const h = 0.5;
  const px = map({ x: at.x + h, y: at.y });
  const mx = map({ x: at.x - h, y: at.y });
  const py = map({ x: at.x, y: at.y + h });
  const my = map({ x: at.x, y: at.y - h });
  const dx = { x: (px.x - mx.x) / (2 * h), y: (px.y - mx.y) / (2 * h) };
  const dy = { x: (py.x - my.x) / (2 * h), y: (py.y - my.y) / (2 * h) };
  const det = dx.x * dy.y - dy.x * dx.y;
  return { dx, dy, det, k: Math.sqrt(Math.abs(det)) };
}

const apply = (j: Local, v: Point): Point => ({ x: j.dx.x * v.x + j.dy.x * v.y, y: j.dx.y * v.x + j.dy.y * v.y });

// The new rotation of an annotation turned by `rotation` under J, folded for a mirroring map.
function mappedRotation(j: Local, rotation: number): number {
  const r = radians(rotation);
  const image = apply(j, { x: Math.cos(r), y: Math.sin(r) });
  let angle = degrees(Math.atan2(image.y, image.x));
  if (j.det < 0) {
    if (angle > 90) angle -= 180;
    else if (angle <= -90) angle += 180;
  }
  return angle;
}

function mapBox<T extends Extract<Annotation, { bounds: Rect }>>(a: T, map: PointMap, quarterTurns: boolean): { box: T; k: number } {
  const b = a.bounds;
  const centre = centreOf(b);
  const j = localLinear(map, centre);
  const r = radians(rotationOf(a));
  const xAxis = apply(j, { x: Math.cos(r), y: Math.sin(r) });
  const yAxis = apply(j, { x: -Math.sin(r), y: Math.cos(r) });
  let width = b.width * Math.hypot(xAxis.x, xAxis.y);
  let height = b.height * Math.hypot(yAxis.x, yAxis.y);
  let angle = mappedRotation(j, rotationOf(a));
  if (quarterTurns && Math.abs(angle) > 45) {
    const turns = Math.round(angle / 90);
    angle -= turns * 90;
    if (turns % 2 !== 0) [width, height] = [height, width];
  }
  const c = map(centre);
  const placed = { ...a, bounds: { x: c.x - width / 2, y: c.y - height / 2, width, height } };
  return { box: withRotation(placed, angle), k: j.k };
}

export function transformAnnotation(a: Annotation, map: PointMap, measure: Measure): Annotation {
  switch (a.kind) {
    case 'arrow': {
      const j = localLinear(map, { x: (a.start.x + a.end.x) / 2, y: (a.start.y + a.end.y) / 2 });
      return {
        ...a, start: map(a.start), end: map(a.end), ...(a.via ? { via: map(a.via) } : {}),
        stroke: { ...a.stroke, width: a.stroke.width * j.k },
      };
    }
    case 'rect': {
      const { box, k } = mapBox(a, map, true);
      return {
        ...box, ...(a.stroke ? { stroke: { ...a.stroke, width: a.stroke.width * k } } : {}),
        ...(a.cornerRadius !== undefined ? { cornerRadius: a.cornerRadius * k } : {}),
      };
    }
    case 'ellipse': {
      const { box, k } = mapBox(a, map, true);
      return a.stroke ? { ...box, stroke: { ...a.stroke, width: a.stroke.width * k } } : box;
    }
    case 'highlight':
      return mapBox(a, map, true).box;
    case 'image':
      return mapBox(a, map, false).box;
    case 'redaction':
      return { ...a, bounds: boxOf(cornersOf(a.bounds).map(map)) };
    case 'text': {
      const j = localLinear(map, a.position);
      const rotation = mappedRotation(j, rotationOf(a));
      let position = map(a.position);
      if (j.det < 0) {
        // Mirrored text still reads left to right: it starts at the mapped corner that comes first
        // along the new reading direction.
        const corners = cornersOf(textBox(a.position, a.content, a.size, measure)).map((p) => rotateAbout(p, a.position, rotationOf(a)));
        const along = { x: Math.cos(radians(rotation)), y: Math.sin(radians(rotation)) };
        const across = { x: -along.y, y: along.x };
        const mapped = corners.map(map);
        const dot = (p: Point, u: Point) => p.x * u.x + p.y * u.y;
        const first = (p: Point, q: Point) => {
          const d = dot(p, along) - dot(q, along);
          return Math.abs(d) > 1e-6 ? d < 0 : dot(p, across) < dot(q, across);
        };
        position = mapped.reduce((best, p) => (first(p, best) ? p : best));
      }
      return withRotation({ ...a, position, size: a.size * j.k }, rotation);
    }
    case 'marker':
    case 'stamp': {
      const j = localLinear(map, a.position);
      return withRotation({ ...a, position: map(a.position), radius: a.radius * j.k }, mappedRotation(j, rotationOf(a)));
    }
    case 'emoji': {
      const j = localLinear(map, a.center);
      return withRotation({ ...a, center: map(a.center), size: a.size * j.k }, mappedRotation(j, rotationOf(a)));
    }
    case 'pen': {
      const j = localLinear(map, centreOf(boxOf(a.points)));
      return { ...a, points: a.points.map(map), stroke: { ...a.stroke, width: a.stroke.width * j.k } };
    }
  }
}

// True when the map is affine over the rectangle: the image of its centre lies at the middles of both
// mapped diagonals.
export function isAffineOn(map: PointMap, r: Rect): boolean {
  const [a, b, c, d] = cornersOf(r).map(map);
  const centre = map(centreOf(r));
  const magnitude = Math.max(1, ...[a, b, c, d].flatMap((p) => [Math.abs(p.x), Math.abs(p.y)]));
  const mid = (p: Point, q: Point) => ({ x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 });
  return dist(centre, mid(a, c)) <= 1e-6 * magnitude && dist(centre, mid(b, d)) <= 1e-6 * magnitude;
}

export const mapRect = (r: Rect, map: PointMap): Rect => boxOf(cornersOf(r).map(map));

// The pixel arithmetic of redaction previews, on straight-alpha RGBA rasters: pixelation by block
// means, and the two erasers that fill a region from the colours around it.

export interface Raster {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export type Rgba = [number, number, number, number];

export const MID_GREY: Rgba = [128, 128, 128, 255];

export const newRaster = (width: number, height: number): Raster => ({ width, height, data: new Uint8ClampedArray(width * height * 4) });

const pixel = (r: Raster, x: number, y: number): Rgba => {
  const i = (y * r.width + x) * 4;
  return [r.data[i], r.data[i + 1], r.data[i + 2], r.data[i + 3]];
};

const put = (r: Raster, x: number, y: number, c: readonly number[]) => {
  r.data.set(c.map((v) => Math.round(v)), (y * r.width + x) * 4);
};

const mean = (colours: readonly Rgba[]): Rgba => {
  const sum = [0, 0, 0, 0];
  for (const c of colours) for (let k = 0; k < 4; k++) sum[k] += c[k];
  return sum.map((v) => v / colours.length) as Rgba;
};

const mix = (a: readonly number[], b: readonly number[], t: number): Rgba => a.map((v, k) => v + (b[k] - v) * t) as Rgba;

// One pixel per block of `block` source pixels from the raster's corner; a block cut short by the
// edge averages what it covers.
export function pixelate(source: Raster, block: number): Raster {
  const cols = Math.max(1, Math.ceil(source.width / block));
  const rows = Math.max(1, Math.ceil(source.height / block));
  const out = newRaster(cols, rows);
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      const x0 = Math.min(source.width - 1, Math.floor(col * block));
      const y0 = Math.min(source.height - 1, Math.floor(row * block));
      const x1 = Math.max(x0 + 1, Math.min(source.width, Math.floor((col + 1) * block)));
      const y1 = Math.max(y0 + 1, Math.min(source.height, Math.floor((row + 1) * block)));
      const covered: Rgba[] = [];
      for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) covered.push(pixel(source, x, y));
      put(out, col, row, mean(covered));
    }
  }
  return out;
}

// Where the region sits in the gathered raster, which holds one extra pixel on each side that lies
// inside the picture.
export interface Framed {
  raster: Raster;
  x: number;
  y: number;
  width: number;
  height: number;
}

const movingAverage = (line: readonly Rgba[], radius: number, circular: boolean): Rgba[] =>
  line.map((_, i) => {
    const window: Rgba[] = [];
    for (let k = -radius; k <= radius; k++) {
      const j = circular ? (((i + k) % line.length) + line.length) % line.length : i + k;
      if (j >= 0 && j < line.length) window.push(line[j]);
    }
    return mean(window);
  });

// A side's colours at fractions 0..1 along it, read at pixel centres.
const sample = (line: readonly Rgba[], u: number): Rgba => {
  if (line.length === 1) return line[0];
  const at = Math.max(0, Math.min(line.length - 1, u * line.length - 0.5));
  const i = Math.floor(at);
  return mix(line[i], line[Math.min(i + 1, line.length - 1)], at - i);
};

// The region filled from the pixels just outside its four sides by a Coons patch: the sides' detail at
// the edge, their smoothed colours further in.
export function eraseRect(f: Framed): Raster {
  const { raster, x, y, width: w, height: h } = f;
  const row = (yy: number) => (yy >= 0 && yy < raster.height ? Array.from({ length: w }, (_, i) => pixel(raster, x + i, yy)) : null);
  const column = (xx: number) => (xx >= 0 && xx < raster.width ? Array.from({ length: h }, (_, j) => pixel(raster, xx, y + j)) : null);
  const sides = { top: row(y - 1), bottom: row(y + h), left: column(x - 1), right: column(x + w) };
  // Corners: the mean of the available side ends that meet there, else of all available ends.
  const ends = (line: Rgba[] | null, first: boolean) => (line ? [first ? line[0] : line[line.length - 1]] : []);
  const cornerEnds = {
    tl: [...ends(sides.top, true), ...ends(sides.left, true)], tr: [...ends(sides.top, false), ...ends(sides.right, true)],
    bl: [...ends(sides.bottom, true), ...ends(sides.left, false)], br: [...ends(sides.bottom, false), ...ends(sides.right, false)],
  };
  const all = Object.values(cornerEnds).flat();
  const corner = (own: Rgba[]) => (own.length ? mean(own) : all.length ? mean(all) : MID_GREY);
  const c = { tl: corner(cornerEnds.tl), tr: corner(cornerEnds.tr), bl: corner(cornerEnds.bl), br: corner(cornerEnds.br) };
  const ramp = (n: number, a: Rgba, b: Rgba) => Array.from({ length: n }, (_, i) => mix(a, b, n === 1 ? 0.5 : (i + 0.5) / n));
  const raw = {
    top: sides.top ?? ramp(w, c.tl, c.tr), bottom: sides.bottom ?? ramp(w, c.bl, c.br),
    left: sides.left ?? ramp(h, c.tl, c.bl), right: sides.right ?? ramp(h, c.tr, c.br),
  };
  const smooth = (line: Rgba[]) => movingAverage(line, Math.max(1, Math.floor(line.length / 12)), false);
  const soft = { top: smooth(raw.top), bottom: smooth(raw.bottom), left: smooth(raw.left), right: smooth(raw.right) };
  const patch = (s: typeof raw, u: number, v: number): Rgba => {
    const sum = [0, 1, 2, 3].map((k) =>
      (1 - v) * sample(s.top, u)[k] + v * sample(s.bottom, u)[k] + (1 - u) * sample(s.left, v)[k] + u * sample(s.right, v)[k]
      - ((1 - u) * (1 - v) * c.tl[k] + u * (1 - v) * c.tr[k] + (1 - u) * v * c.bl[k] + u * v * c.br[k]));
    return sum as Rgba;
  };
  const depth = Math.max(1.5, 0.15 * Math.min(w, h));
  const out = newRaster(w, h);
  for (let j = 0; j < h; j++) {
    for (let i = 0; i < w; i++) {
      const u = (i + 0.5) / w;
      const v = (j + 0.5) / h;
      const edge = Math.min(i + 0.5, w - i - 0.5, j + 0.5, h - j - 0.5);
      put(out, i, j, mix(patch(raw, u, v), patch(soft, u, v), Math.min(1, edge / depth)));
    }
  }
  return out;
}

// The ellipse inscribed in the region filled from the ring just outside it: the ring's detail at the
// rim, its smoothed colours further in, its mean colour at the centre. Outside the ellipse stays clear.
export function eraseEllipse(f: Framed): Raster {
  const { raster, x, y, width: w, height: h } = f;
  const rx = w / 2;
  const ry = h / 2;
  const cx = x + rx;
  const cy = y + ry;
  const n = Math.min(4096, Math.max(16, Math.ceil(2 * Math.PI * Math.max(rx, ry))));
  const found: Array<Rgba | null> = Array.from({ length: n }, (_, k) => {
    const a = (2 * Math.PI * k) / n;
    const px = Math.floor(cx + (rx + 1) * Math.cos(a));
    const py = Math.floor(cy + (ry + 1) * Math.sin(a));
    return px >= 0 && py >= 0 && px < raster.width && py < raster.height ? pixel(raster, px, py) : null;
  });
  const ring = fillRingGaps(found);
  const soft = movingAverage(ring, Math.max(1, Math.floor(n / 24)), true);
  const middle = mean(ring);
  const depth = Math.max(1.5, 0.15 * Math.min(w, h));
  const out = newRaster(w, h);
  for (let j = 0; j < h; j++) {
    for (let i = 0; i < w; i++) {
      const dx = (i + 0.5 - rx) / rx;
      const dy = (j + 0.5 - ry) / ry;
      const g = Math.hypot(dx, dy);
      if (g > 1) continue;
      const theta = (Math.atan2(dy * ry, dx * rx) + 2 * Math.PI) % (2 * Math.PI);
      const at = (theta / (2 * Math.PI)) * n;
      const k0 = Math.floor(at) % n;
      const k1 = (k0 + 1) % n;
      const t = at - Math.floor(at);
      const rawAt = mix(ring[k0], ring[k1], t);
      const softAt = mix(soft[k0], soft[k1], t);
      const e = Math.max(0, 1 - ((1 - g) * Math.min(rx, ry)) / depth);
      put(out, i, j, mix(middle, mix(softAt, rawAt, e), g));
    }
  }
  return out;
}

// Samples outside the picture filled by linear interpolation around the ring; all missing: mid grey.
function fillRingGaps(found: Array<Rgba | null>): Rgba[] {
  const known = found.flatMap((c, k) => (c ? [k] : []));
  if (known.length === 0) return found.map(() => MID_GREY);
  const n = found.length;
  return found.map((c, k) => {
    if (c) return c;
    const before = [...known].reverse().find((i) => i < k) ?? known[known.length - 1];
    const after = known.find((i) => i > k) ?? known[0];
    const span = (after - before + n) % n || n;
    return mix(found[before]!, found[after]!, ((k - before + n) % n) / span);
  });
}

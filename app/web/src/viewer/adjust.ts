// The live colour-adjustment preview: five slider values from -100 to 100 turned into the fragment
// stage's gains. The picture itself changes only when the core applies the adjustment.

export interface Adjustment {
  exposure: number;
  temperature: number;
  brightness: number;
  contrast: number;
  saturation: number;
}

export interface AdjustUniforms {
  // Exposure gain, temperature shift, brightness gamma, contrast gain.
  adj: [number, number, number, number];
  sat: number;
}

const FIELDS = ['exposure', 'temperature', 'brightness', 'contrast', 'saturation'] as const;

// An adjustment that changes nothing counts as none.
export function effectiveAdjustment(adjustment: Adjustment | null | undefined): Adjustment | null {
  return adjustment && FIELDS.some((field) => adjustment[field] !== 0) ? adjustment : null;
}

export function sameAdjustment(a: Adjustment | null, b: Adjustment | null): boolean {
  if (a === null || b === null) return a === b;
  return FIELDS.every((field) => a[field] === b[field]);
}

export function adjustUniforms(a: Adjustment): AdjustUniforms {
  return {
    adj: [2 ** (a.exposure / 50), (0.2 * a.temperature) / 100, 2 ** (-a.brightness / 100), 2 ** (a.contrast / 50)],
    sat: 1 + a.saturation / 100,
  };
}

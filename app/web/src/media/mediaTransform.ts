// The display transform of the plain media view: a quarter-turn rotation after an optional horizontal
// mirror, with the undo list of earlier transforms and the angle the view animates to.

export interface MediaTransform {
  rotate: 0 | 90 | 180 | 270;
  flip: boolean;
}

export type TransformStep = 'rotateRight' | 'rotateLeft' | 'flipHorizontal' | 'flipVertical';

export const IDENTITY: MediaTransform = { rotate: 0, flip: false };

export const isIdentity = (t: MediaTransform): boolean => t.rotate === 0 && !t.flip;

const quarter = (degrees: number): MediaTransform['rotate'] => (((degrees % 360) + 360) % 360) as MediaTransform['rotate'];

export function stepped(t: MediaTransform, step: TransformStep): MediaTransform {
  switch (step) {
    case 'rotateRight': return { rotate: quarter(t.rotate + 90), flip: t.flip };
    case 'rotateLeft': return { rotate: quarter(t.rotate + 270), flip: t.flip };
    // A mirror applied after the rotation is the same as a mirror before it with the turn reversed.
    case 'flipHorizontal': return { rotate: quarter(360 - t.rotate), flip: !t.flip };
    case 'flipVertical': return { rotate: quarter(540 - t.rotate), flip: !t.flip };
  }
}

// The turn from one rotation to another the short way round, in -180..179 degrees.
export const shortestTurn = (from: number, to: number): number => ((to - from + 540) % 360) - 180;

export interface DisplayTransform {
  transform: MediaTransform;
  angle: number; // the sum of the turns made, so that the view never spins the long way
  undo: readonly MediaTransform[];
}

export const freshDisplay = (): DisplayTransform => ({ transform: IDENTITY, angle: 0, undo: [] });

export function applyStep(display: DisplayTransform, step: TransformStep): DisplayTransform {
  const next = stepped(display.transform, step);
  return {
    transform: next,
    angle: display.angle + shortestTurn(display.transform.rotate, next.rotate),
    undo: [...display.undo, display.transform],
  };
}

// None when there is nothing to take back.
export function undoStep(display: DisplayTransform): DisplayTransform | null {
  const previous = display.undo.at(-1);
  if (!previous) return null;
  return {
    transform: previous,
    angle: display.angle + shortestTurn(display.transform.rotate, previous.rotate),
    undo: display.undo.slice(0, -1),
  };
}

// The CSS transform of the shown media: mirrored first, then turned.
export const cssTransform = (display: DisplayTransform): string =>
  `rotate(${display.angle}deg)${display.transform.flip ? ' scaleX(-1)' : ''}`;

// Width and height as seen after the rotation.
export function turnedSize(size: { width: number; height: number }, t: MediaTransform): { width: number; height: number } {
  return t.rotate === 90 || t.rotate === 270 ? { width: size.height, height: size.width } : size;
}

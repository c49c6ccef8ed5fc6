import { expect, it } from 'vitest';
import { predictEditSize } from './resultSize';

const LIMIT = 268_435_456;
const square = (x0: number, y0: number, x1: number, y1: number) => [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];

it.each([
  // op, source width and height, predicted size or [code, message]
  [{ op: 'rotate', quarterTurns: 1 }, 400, 300, [300, 400]],
  [{ op: 'rotate', quarterTurns: 2 }, 400, 300, [400, 300]],
  [{ op: 'flip', axis: 'vertical' }, 400, 300, [400, 300]],
  [{ op: 'resize', width: 65536, height: 1 }, 400, 300, [65536, 1]],
  [{ op: 'resize', width: 65537, height: 1 }, 400, 300, ['invalid', 'Width and height must be whole pixels between 1 and 65536']],
  [{ op: 'resize', width: 0, height: 10 }, 400, 300, ['invalid', 'Width and height must be whole pixels between 1 and 65536']],
  [{ op: 'resize', width: 10.5, height: 10 }, 400, 300, ['invalid', 'Width and height must be whole pixels between 1 and 65536']],
  [{ op: 'upscale', factor: 4 }, 400, 300, [1600, 1200]],
  [{ op: 'extend', top: 600, right: 0, bottom: 1, left: 800 }, 400, 300, [1200, 901]],
  [{ op: 'extend', top: 601, right: 0, bottom: 0, left: 0 }, 400, 300, ['invalid', 'A margin may be at most twice the image side']],
  [{ op: 'extend', top: 0, right: 801, bottom: 0, left: 0 }, 400, 300, ['invalid', 'A margin may be at most twice the image side']],
  [{ op: 'extend', top: 0, right: 0, bottom: -1, left: 0 }, 400, 300, ['invalid', 'Margins must be non-negative']],
  [{ op: 'rotateAngle', degrees: 90, fill: 'expand' }, 400, 300, [300, 400]],
  [{ op: 'rotateAngle', degrees: 45, fill: 'expand' }, 400, 300, [495, 495]],
  [{ op: 'rotateAngle', degrees: 45, fill: 'crop' }, 400, 300, [242, 181]],
  [{ op: 'rotateAngle', degrees: 30, fill: 'crop' }, 1000, 500, [535, 267]],
  [{ op: 'rotateAngle', degrees: 30, fill: 'expand' }, 1000, 500, [1117, 934]],
  [{ op: 'upscale', factor: 4 }, 10000, 8000, ['too_large', 'The result (40000×32000) exceeds the 268 MP limit']],
  // exactly half a turn is cut towards zero: -135° is -1 quarter turn and 45° more
  [{ op: 'rotateAngle', degrees: -135, fill: 'expand' }, 400, 300, [495, 495]],
  [{ op: 'rotateAngle', degrees: 100, fill: 'crop' }, 400, 300, [246, 328]],
  [{ op: 'rotateAngle', degrees: 360.5, fill: 'crop' }, 400, 300, ['invalid', 'The angle must be between -360° and 360°']],
  [{ op: 'perspective', quad: square(10, 20, 110, 70) }, 400, 300, [100, 50]],
  [{ op: 'perspective', quad: [{ x: 0, y: 0 }, { x: 100, y: 100 }, { x: 100, y: 0 }, { x: 0, y: 100 }] }, 400, 300,
    ['invalid', 'The corners must form a convex quadrilateral']],
  [{ op: 'perspective', quad: square(0, 0, 10, 10).slice(0, 3) }, 400, 300, ['invalid', 'The corners must form a convex quadrilateral']],
  [{ op: 'crop', rect: { x: 0, y: 0, width: 0, height: 5 } }, 400, 300, ['invalid', 'The result would be empty']],
  [{ op: 'upscale', factor: 2 }, 8192, 8193, ['too_large', 'The result (16384×16386) exceeds the 268 MP limit']],
  [{ op: 'upscale', factor: 2 }, 8192, 8192, [16384, 16384]],
])('%j on %i×%i gives %j', (op, w, h, expected) => {
  const predicted = predictEditSize(op, w, h, LIMIT);
  if (typeof expected[0] === 'number') expect(predicted).toEqual({ ok: { width: expected[0], height: expected[1] } });
  else expect(predicted).toEqual({ error: { code: expected[0], message: expected[1] } });
});

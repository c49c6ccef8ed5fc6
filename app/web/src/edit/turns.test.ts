import { expect, it } from 'vitest';
import { turnOp } from './turns';

it.each([
  // degrees, the op sent (null: nothing)
  [90, { op: 'rotate', quarterTurns: 1 }],
  [-90, { op: 'rotate', quarterTurns: 3 }],
  [180, { op: 'rotate', quarterTurns: 2 }],
  [89.96, { op: 'rotate', quarterTurns: 1 }],
  [-30, { op: 'rotateAngle', degrees: -30, fill: 'expand' }],
  [330, { op: 'rotateAngle', degrees: -30, fill: 'expand' }],
  [180.04, { op: 'rotate', quarterTurns: 2 }],
  [181, { op: 'rotateAngle', degrees: -179, fill: 'expand' }],
  [12.345, { op: 'rotateAngle', degrees: 12.3, fill: 'expand' }],
  [0, null],
  [360, null],
  [-0.04, null],
  [NaN, null],
])('a trackpad turn of %s° sends %j', (degrees, op) => {
  expect(turnOp(degrees, 'expand')).toEqual(op);
});

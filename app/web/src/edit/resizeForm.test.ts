import { expect, it } from 'vitest';
import { checkResize, presetSize, resizeForm, typePercent, typePixels } from './resizeForm';

const picture = { width: 1000, height: 500 };
const LIMIT = 268_435_456;

it('follows a typed side with the other while the aspect is locked, and not when unlocked', () => {
  const typed = typePixels(resizeForm(picture), 'width', '500', picture);
  expect(typed).toEqual({ width: '500', height: '250', widthPercent: '50', heightPercent: '50', locked: true });
  const loose = typePixels({ ...resizeForm(picture), locked: false }, 'height', '333', picture);
  expect(loose).toEqual({ width: '1000', height: '333', widthPercent: '100', heightPercent: '66.6', locked: false });
  expect(typePixels(resizeForm(picture), 'width', '1', picture).height).toBe('1');
});

it('sets the pixels from a percent, keeping the percent as typed, and sets both sides from a preset', () => {
  expect(typePercent(resizeForm(picture), 'height', '33.3', picture)).toEqual({ width: '334', height: '167', widthPercent: '33.4', heightPercent: '33.3', locked: true });
  expect(typePercent(resizeForm(picture), 'width', '', picture).width).toBe('1000');
  expect(presetSize(resizeForm({ width: 3, height: 1 }), 25, { width: 3, height: 1 })).toMatchObject({ width: '1', height: '1' });
});

it.each([
  // width, height, the answer
  ['', '10', { error: 'Enter a width and a height' }],
  ['abc', '10', { error: 'Enter a width and a height' }],
  ['10.5', '10', { error: 'Use whole pixels' }],
  ['0', '10', { error: 'Each side must be between 1 and 65536 px' }],
  ['65537', '10', { error: 'Each side must be between 1 and 65536 px' }],
  ['20000', '20000', { error: 'The result (400.0 MP) exceeds the 268 MP limit' }],
  ['1000', '500', { error: null }],
  ['500', '250', { size: { width: 500, height: 250 } }],
])('%s × %s gives %j', (width, height, answer) => {
  expect(checkResize({ ...resizeForm(picture), width, height }, picture, LIMIT)).toEqual(answer);
});

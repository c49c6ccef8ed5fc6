import { beforeEach, expect, it } from 'vitest';
import { customColours, rememberCustomColour } from './customColours';

beforeEach(() => window.localStorage.clear());

it('keeps eight, most recent first, each once, in lower case', () => {
  const stored = () => JSON.parse(window.localStorage.getItem('tavrik.customColours')!);
  for (let i = 1; i <= 9; i++) rememberCustomColour(`#00000${i}`);
  expect(stored()).toEqual(['#000009', '#000008', '#000007', '#000006', '#000005', '#000004', '#000003', '#000002']);
  rememberCustomColour('#000005'.toUpperCase());
  const kept = ['#000005', '#000009', '#000008', '#000007', '#000006', '#000004', '#000003', '#000002'];
  expect(stored()).toEqual(kept);
  expect(customColours()).toEqual(kept);
});

it.each(['{', '"#000000"', '["#00000"]', '["#GGGGGG"]', '[1]', 'null'])('reads the stored %s as none', (stored) => {
  window.localStorage.setItem('tavrik.customColours', stored);
  expect(customColours()).toEqual([]);
});

it('ignores what is not a colour', () => {
  rememberCustomColour('red');
  expect(customColours()).toEqual([]);
});

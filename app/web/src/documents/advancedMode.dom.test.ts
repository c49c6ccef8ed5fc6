import { afterEach, expect, it } from 'vitest';
import { shortcutHintsShown } from './advancedMode';

afterEach(() => localStorage.clear());

it.each([
  ['simple mode', null, null, false],
  ['advanced mode, hints never set', '1', null, true],
  ['advanced mode, hints on', '1', 'true', true],
  ['advanced mode, hints off', '1', 'false', false],
  ['advanced mode, hints unreadable', '1', 'maybe', true],
  ['advanced mode stored off, hints on', '0', 'true', false],
])('%s: hints shown %s', (_, advanced, hints, shown) => {
  if (advanced !== null) localStorage.setItem('lv.advancedBar', advanced);
  if (hints !== null) localStorage.setItem('tavrik.emptyShowShortcuts', hints);
  expect(shortcutHintsShown()).toBe(shown);
});

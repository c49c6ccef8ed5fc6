import { describe, expect, it } from 'vitest';
import { acceleratorGlyphs, acceleratorText, isMacAgent, keyText, shortcutText } from './shortcutText';

it.each([
  ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', true],
  ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', true],
  ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', false],
])('%s is a Mac: %s', (agent, mac) => {
  expect(isMacAgent(agent)).toBe(mac);
});

describe('shortcut glyphs elsewhere than on a Mac', () => {
  it.each([
    ['⌘O', 'Ctrl+O'], ['⇧⌘S', 'Ctrl+Shift+S'], ['⌥⌘S', 'Alt+Ctrl+S'], ['⌥↓', 'Alt+↓'], ['⌘↩', 'Ctrl+Enter'],
    ['⇧⌘]', 'Ctrl+Shift+]'], ['⌘−', 'Ctrl+−'], ['⌫', '⌫'], ['E', 'E'], ['⌃⌘F', '⌃Ctrl+F'],
  ])('%s reads %s', (glyphs, shown) => {
    expect(shortcutText(glyphs, false)).toBe(shown);
    expect(shortcutText(glyphs, true)).toBe(glyphs);
  });

  it.each([
    ['⇧ + drag', 'Shift + drag'], ['⌘ + drag', 'Ctrl + drag'], ['⌘/ or ?', 'Ctrl+/ or ?'],
    ['⌘C / ⌘X / ⌘V', 'Ctrl+C / Ctrl+X / Ctrl+V'], ['⇧⌘] / ⇧⌘[', 'Ctrl+Shift+] / Ctrl+Shift+['],
    ['⌥↓ or PageDown', 'Alt+↓ or PageDown'], ['Double-click or ↩', 'Double-click or Enter'], ['Space + drag', 'Space + drag'],
    ['← / →', '← / →'], ['⌥ + drag', 'Alt + drag'],
  ])('sheet key %s reads %s', (text, shown) => {
    expect(keyText(text, false)).toBe(shown);
  });
});

describe('accelerators', () => {
  it.each([
    ['CommandOrControl+Shift+2', '⇧⌘2', 'Ctrl+Shift+2'],
    ['CmdOrCtrl+Alt+Shift+1', '⌥⇧⌘1', 'Ctrl+Alt+Shift+1'],
    ['Shift+PrintScreen', '⇧PrintScreen', 'Shift+PrintScreen'],
    [' ctrl + option + meta + up ', '⌃⌥❖↑', 'Ctrl+Alt+Win+up'],
    ['Control+Command+a', '⌃⌘A', 'Ctrl+a'],
    ['Shift+Space', '⇧Space', 'Shift+Space'],
    ['Super+BracketLeft', '❖[', 'Win+BracketLeft'],
    ['A+B', 'B', 'B'],
    ['Shift+Alt', '', ''],
    ['', '', ''],
  ])('%j shows %j on a Mac and %j elsewhere', (accelerator, mac, other) => {
    expect(acceleratorText(accelerator, true)).toBe(mac);
    expect(acceleratorText(accelerator, false)).toBe(other);
  });

  it.each([
    ['CommandOrControl+Shift+2', '⇧⌘2'], ['Ctrl+Alt+PrintScreen', '⌃⌥PrintScreen'], ['Super+x', 'X'], ['Shift', ''],
  ])('%j is %j in the palette', (accelerator, glyphs) => {
    expect(acceleratorGlyphs(accelerator)).toBe(glyphs);
  });
});

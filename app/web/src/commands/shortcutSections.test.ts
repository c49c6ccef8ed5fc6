import { expect, it } from 'vitest';
import { shortcutSections } from './shortcutSections';

const capture = (sections: ReturnType<typeof shortcutSections>) => sections.find((s) => s.title === 'Capture')?.rows.map((r) => [r.description, r.keys]);

it('lists the sections in order, with full screen by system', () => {
  expect(shortcutSections(null, false).map((s) => s.title)).toEqual(['General', 'Tools', 'Selection', 'View and image', 'PDF', 'Capture']);
  const fullScreen = (mac: boolean) => shortcutSections(null, mac)[0].rows.find((r) => r.description === 'Enter Full Screen')!.keys;
  expect([fullScreen(true), fullScreen(false)]).toEqual(['⌃⌘F', '⌘↩']);
});

it('shows the default capture keys when no shortcut record exists', () => {
  expect(capture(shortcutSections(null, false))).toEqual([
    ['Capture region', 'Shift+PrintScreen'], ['Capture screen', 'Ctrl+PrintScreen'], ['Record region…', 'Alt+Shift+PrintScreen'],
    ['Record screen', 'Ctrl+Alt+PrintScreen'],
  ]);
  expect(capture(shortcutSections(null, true))).toEqual([
    ['Capture region', '⇧⌘2'], ['Capture screen', '⇧⌘1'], ['Record region…', '⌥⇧⌘2'], ['Record screen', '⌥⇧⌘1'],
  ]);
});

it('shows the configured keys, and no capture section when none is set', () => {
  expect(capture(shortcutSections({ window: 'Ctrl+Shift+W', region: '' }, false))).toEqual([['Capture window', 'Ctrl+Shift+W']]);
  expect(capture(shortcutSections({}, false))).toBeUndefined();
});

it('lists the tools with their keys and ids, so the sheet draws each with its palette icon', () => {
  const tools = shortcutSections(null, false)[1].rows.map((r) => [r.keys, r.description, r.tool ?? null]);
  expect(tools).toEqual([
    ['V', 'Select', 'select'], ['A', 'Arrow', 'arrow'], ['T', 'Text', 'text'], ['R', 'Shape', 'shape'], ['P', 'Pen', 'pen'],
    ['B', 'Redact', 'redact'], ['C', 'Crop', 'crop'], ['N', 'Step marker', 'marker'], ['Esc', 'Cancel, then Select, then deselect', null],
  ]);
});

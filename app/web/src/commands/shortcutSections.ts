// The rows of the keyboard-shortcuts sheet (also the settings' "Shortcuts" tab), in the Mac glyphs
// that `keyText` converts for the system.

import { TOOLS, type ToolId } from '../annotate/editor/style';
import { acceleratorText, ON_MAC } from './shortcutText';
import type { CaptureMode, RecordMode } from './registry';
import { tKey } from '../i18n/tKey';

export interface ShortcutSection {
  title: string;
  // Key texts in the Mac glyphs, except capture accelerators, which are already shown for the system.
  rows: readonly { keys: string; description: string; converted?: boolean; tool?: ToolId }[];
}

const row = (keys: string, description: string) => ({ keys, description });

const SELECTION_COPY = tKey('Copy, cut, paste the selected annotations (without the picture)');
const PIXEL_SNAP = tKey('Pixel selection: snap to 1:1, 4:3, 3:2, 16:9, 2:1');
const ELLIPSE = tKey('Elliptical pixel selection (⇧⌘: snapped)');
const NUDGE = tKey('Nudge (⇧: 10 px)');

export const CAPTURE_ROWS: readonly [CaptureMode | RecordMode, string][] = [
  ['region', tKey('Capture region')], ['window', tKey('Capture window')], ['screen', tKey('Capture screen')],
  ['recordRegion', tKey('Record region…')], ['recordWindow', tKey('Record a window…')], ['recordScreen', tKey('Record screen')],
];

const DEFAULT_ACCELERATORS: Readonly<Record<'mac' | 'other', Partial<Record<CaptureMode | RecordMode, string>>>> = {
  mac: {
    region: 'CommandOrControl+Shift+2', screen: 'CommandOrControl+Shift+1',
    recordRegion: 'CommandOrControl+Alt+Shift+2', recordScreen: 'CommandOrControl+Alt+Shift+1',
  },
  other: {
    region: 'Shift+PrintScreen', screen: 'Ctrl+PrintScreen', recordRegion: 'Alt+Shift+PrintScreen', recordScreen: 'Ctrl+Alt+PrintScreen',
  },
};

// `shortcuts` are the configured capture accelerators, or null when no record of them exists (the
// defaults are shown then).
export function shortcutSections(shortcuts: Partial<Record<CaptureMode | RecordMode, string>> | null, mac = ON_MAC): ShortcutSection[] {
  const sections: ShortcutSection[] = [
    { title: tKey('General'), rows: [
      row('⌘K', tKey('Command palette')), row('⌘O', tKey('Open…')), row('⇧⌘O', tKey('Open Folder…')), row('⌘C', tKey('Copy flattened image')),
      row('⌘V', tKey('New from clipboard')), row('⌘S', tKey('Save')), row('⇧⌘S', tKey('Save As / Export…')), row('⌘N', tKey('New Window')),
      row('⌘,', tKey('Settings')), row(mac ? '⌃⌘F' : '⌘↩', 'Enter Full Screen'), row('⌥⌘N', tKey('Notifications')), row('⌘Y', tKey('Action History')),
      row('⌘/ or ?', tKey('Keyboard shortcuts')), row('E', tKey('Stickers')),
    ] },
    { title: tKey('Tools'), rows: [
      // The tools with a key, as the palette names them, so that the sheet can draw their icons.
      ...TOOLS.flatMap((tool) => (tool.key ? [{ ...row(tool.key, tool.label), tool: tool.id }] : [])),
      row('Esc', tKey('Cancel, then Select, then deselect')),
    ] },
    { title: tKey('Selection'), rows: [
      row('⌘A', tKey('Select all')), row('⌘D', tKey('Duplicate')), row('⌫', tKey('Delete')), row('⌘] / ⌘[', tKey('Bring forward / send backward')),
      row('⇧⌘] / ⇧⌘[', tKey('To front / to back')), row('Arrows', NUDGE), row('⌘C / ⌘X / ⌘V', SELECTION_COPY),
      row('⇧ + drag', PIXEL_SNAP), row('⌘ + drag', ELLIPSE), row('⌘Z', tKey('Undo')), row('⇧⌘Z', tKey('Redo')),
    ] },
    { title: tKey('View and image'), rows: [
      row('⌘0', tKey('Fit')), row('⌘1', tKey('Actual Size')), row('⌘=', tKey('Zoom In')), row('⌘−', tKey('Zoom Out')), row('← / →', tKey('Previous / next image')),
      row('⌘J', tKey('Grid view')), row('⌘I', tKey('Inspector')), row('⌘L', tKey('Rotate Left')), row('⌘R', tKey('Rotate Right')), row('Space + drag', tKey('Pan')),
    ] },
    { title: tKey('PDF'), rows: [
      row('Double-click or ↩', tKey('Edit text')), row('⌘F', tKey('Find…')), row('⌘G', tKey('Find Next')), row('⇧⌘G', tKey('Find Previous')),
      row('⌥↓ or PageDown', tKey('Next Page')), row('⌥↑ or PageUp', tKey('Previous Page')), row('Esc', tKey('Close find')),
    ] },
  ];
  const accelerators = shortcuts ?? DEFAULT_ACCELERATORS[mac ? 'mac' : 'other'];
  const capture = CAPTURE_ROWS.flatMap(([mode, description]) => {
    const keys = acceleratorText(accelerators[mode] ?? '', mac);
    return keys === '' ? [] : [{ keys, description, converted: true }];
  });
  if (capture.length > 0) sections.push({ title: tKey('Capture'), rows: capture });
  return sections;
}

// The rows of the keyboard-shortcuts sheet (also the settings' "Shortcuts" tab), in the Mac glyphs
// that `keyText` converts for the system.

import { TOOLS, type ToolId } from '../annotate/editor/style';
import { acceleratorText, ON_MAC } from './shortcutText';
import type { CaptureMode, RecordMode } from './registry';

export interface ShortcutSection {
  title: string;
  // Key texts in the Mac glyphs, except capture accelerators, which are already shown for the system.
  rows: readonly { keys: string; description: string; converted?: boolean; tool?: ToolId }[];
}

const row = (keys: string, description: string) => ({ keys, description });

const SELECTION_COPY = 'Copy, cut, paste the selected annotations (without the picture)';
const PIXEL_SNAP = 'Pixel selection: snap to 1:1, 4:3, 3:2, 16:9, 2:1';
const ELLIPSE = 'Elliptical pixel selection (⇧⌘: snapped)';
const NUDGE = 'Nudge (⇧: 10 px)';

export const CAPTURE_ROWS: readonly [CaptureMode | RecordMode, string][] = [
  ['region', 'Capture region'], ['window', 'Capture window'], ['screen', 'Capture screen'],
  ['recordRegion', 'Record region…'], ['recordWindow', 'Record a window…'], ['recordScreen', 'Record screen'],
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
    { title: 'General', rows: [
      row('⌘K', 'Command palette'), row('⌘O', 'Open…'), row('⇧⌘O', 'Open Folder…'), row('⌘C', 'Copy flattened image'),
      row('⌘V', 'New from clipboard'), row('⌘S', 'Save'), row('⇧⌘S', 'Save As / Export…'), row('⌘N', 'New Window'),
      row('⌘,', 'Settings'), row(mac ? '⌃⌘F' : '⌘↩', 'Enter Full Screen'), row('⌥⌘N', 'Notifications'), row('⌘Y', 'Action History'),
      row('⌘/ or ?', 'Keyboard shortcuts'), row('E', 'Stickers'),
    ] },
    { title: 'Tools', rows: [
      // The tools with a key, as the palette names them, so that the sheet can draw their icons.
      ...TOOLS.flatMap((tool) => (tool.key ? [{ ...row(tool.key, tool.label), tool: tool.id }] : [])),
      row('Esc', 'Cancel, then Select, then deselect'),
    ] },
    { title: 'Selection', rows: [
      row('⌘A', 'Select all'), row('⌘D', 'Duplicate'), row('⌫', 'Delete'), row('⌘] / ⌘[', 'Bring forward / send backward'),
      row('⇧⌘] / ⇧⌘[', 'To front / to back'), row('Arrows', NUDGE), row('⌘C / ⌘X / ⌘V', SELECTION_COPY),
      row('⇧ + drag', PIXEL_SNAP), row('⌘ + drag', ELLIPSE), row('⌘Z', 'Undo'), row('⇧⌘Z', 'Redo'),
    ] },
    { title: 'View and image', rows: [
      row('⌘0', 'Fit'), row('⌘1', 'Actual Size'), row('⌘=', 'Zoom In'), row('⌘−', 'Zoom Out'), row('← / →', 'Previous / next image'),
      row('⌘J', 'Grid view'), row('⌘I', 'Inspector'), row('⌘L', 'Rotate Left'), row('⌘R', 'Rotate Right'), row('Space + drag', 'Pan'),
    ] },
    { title: 'PDF', rows: [
      row('Double-click or ↩', 'Edit text'), row('⌘F', 'Find…'), row('⌘G', 'Find Next'), row('⇧⌘G', 'Find Previous'),
      row('⌥↓ or PageDown', 'Next Page'), row('⌥↑ or PageUp', 'Previous Page'), row('Esc', 'Close find'),
    ] },
  ];
  const accelerators = shortcuts ?? DEFAULT_ACCELERATORS[mac ? 'mac' : 'other'];
  const capture = CAPTURE_ROWS.flatMap(([mode, description]) => {
    const keys = acceleratorText(accelerators[mode] ?? '', mac);
    return keys === '' ? [] : [{ keys, description, converted: true }];
  });
  if (capture.length > 0) sections.push({ title: 'Capture', rows: capture });
  return sections;
}

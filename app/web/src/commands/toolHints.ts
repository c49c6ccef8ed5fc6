// The hints the stage shows for the active tool in the advanced mode: the tool's name and letter, and
// what its modifier keys do, in the Mac glyphs that `keyText` converts.

import { TOOLS, type ShapeVariant, type ToolId } from '../annotate/editor/style';
import { tKey } from '../i18n/tKey';

export interface ToolHints {
  title: string;
  key: string | null;
  rows: readonly [keys: string, description: string][];
}

const ADD_REMOVE: [string, string] = ['⇧ + click', tKey('Add to or remove from the selection')];
const RATIO = tKey('Snap to 1:1, 4:3, 3:2, 16:9, 2:1');
const ANGLE = tKey('Snap the angle: 0°, 30°, 45°, 60°, 90°…');
const BACK: [string, string] = ['Esc', tKey('Back to Select')];

export function toolHints(tool: ToolId, shape: ShapeVariant, selection: boolean): ToolHints {
  const entry = TOOLS.find((t) => t.id === tool)!;
  const rows = ((): [string, string][] => {
    switch (tool) {
      case 'select':
        return selection
          ? [ADD_REMOVE, ['⌥ + drag', tKey('Drag a copy')], ['Arrows', tKey('Nudge (⇧: 10 px)')],
            ['⌘C / ⌘X / ⌘V', tKey('Copy, cut, paste the selected annotations (without the picture)')], ['⌘D', tKey('Duplicate')], ['⌫', tKey('Delete')],
            ['Esc', tKey('Deselect')]]
          : [ADD_REMOVE, ['⌥ + drag', tKey('Select pixels')], ['⇧ + drag', tKey('Pixel selection: snap to 1:1, 4:3, 3:2, 16:9, 2:1')],
            ['⌘ + drag', tKey('Elliptical pixel selection (⇧⌘: snapped)')], ['⌘A', tKey('Select all')]];
      case 'arrow': return [['⇧ + drag', ANGLE], BACK];
      case 'shape': return [['⇧ + drag', shape === 'line' ? ANGLE : RATIO], BACK];
      case 'redact': return [['⇧ + drag', RATIO], BACK];
      case 'crop': return [['⇧ + drag', RATIO], ['↩', tKey('Apply the crop')], ['Esc', tKey('Cancel')]];
      default: return [BACK];
    }
  })();
  return { title: entry.label, key: entry.key, rows };
}

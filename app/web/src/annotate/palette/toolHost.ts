// What the palette, the option bars and the stickers panel need of the annotation editor. The editor
// satisfies it; the controls only call it.

import type { Point } from '../geometry/types';
import type { SizeKey, StampKey, ToolId, ToolStyle } from '../editor/style';

export type StampItem = { type: 'stamp'; stamp: StampKey } | { type: 'emoji'; glyph: string };

export interface ToolHost {
  // A picture is shown: without one every control is off.
  picture: boolean;
  tool: ToolId;
  setTool: (tool: ToolId) => void;
  style: ToolStyle;
  setStyle: (patch: Partial<ToolStyle>) => void;
  stampItem: StampItem | null;
  armStamp: (item: StampItem) => void;
  // Adds the item at a picture point.
  place: (item: StampItem, point: Point, size: SizeKey) => void;
  // The picture point under a window point, or null when it is not over the stage.
  pictureAt: (clientX: number, clientY: number) => Point | null;
  // The eyedropper of the viewer: picks a colour from the picture.
  pickFromImage: () => void;
}

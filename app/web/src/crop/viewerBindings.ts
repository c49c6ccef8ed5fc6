// What the viewer takes from the crop tool: the crop to clip to, the corrections' preview, and, while
// the tool is in hand, the pointer.

import type { ViewerProps } from '../viewer/Viewer';
import type { CropTool } from './cropTool';

export function cropViewerProps(tool: CropTool, inHand: boolean): Partial<ViewerProps> {
  const shown = { clip: tool.clip, imageWarp: tool.warp };
  if (!inHand) return shown;
  return {
    ...shown,
    onToolDown: (p, m) => tool.down(p, m),
    onToolMove: (p, m) => tool.move(p, m),
    onToolUp: (p, m) => tool.up(p, m),
    onToolCancel: () => void tool.cancelDrag(),
    onToolDoubleClick: (p) => tool.doubleClick(p),
    // A right click on an annotation would take up the select tool and drop the draft.
    onToolContextMenu: () => null,
  };
}

// The window's annotator seen through the narrow interface the palette, the option bars and the
// stickers panel are built against. The window adds what only it knows: whether a picture is shown,
// where the stage is and how clearing is announced.

import { requestColour } from '../../viewer/eyedropperStore';
import type { Annotator } from '../editor/annotator';
import { isLinkNote, type Point } from '../geometry/types';
import { colorOfHex } from './colourModel';
import type { OptionHost } from './OptionBar';

export interface WindowSide {
  picture: boolean;
  pictureAt: (clientX: number, clientY: number) => Point | null;
  clear: () => void;
}

export function editorHost(annotator: Annotator, side: WindowSide): OptionHost {
  return {
    ...side,
    tool: annotator.tool,
    setTool: (tool) => annotator.setTool(tool),
    style: annotator.style,
    setStyle: (patch) => annotator.setStyle(patch),
    stampItem: annotator.tool === 'stamp' ? annotator.stampItem : null,
    armStamp: (item) => annotator.armStamp(item),
    place: (item, point, size) => annotator.place(item, point, size),
    pickFromImage: () => requestColour((hex) => annotator.setStyle({ color: colorOfHex(hex) })),
    selection: annotator.selected,
    hasAnnotations: annotator.annotations.some((a) => !isLinkNote(a)),
    annotationsHidden: annotator.annotationsHidden,
    setAnnotationsHidden: (hidden) => annotator.setAnnotationsHidden(hidden),
    deleteSelected: () => annotator.deleteSelected(),
    updateSelected: (change) => annotator.updateSelected(change),
    nextStep: annotator.nextStep,
    setNextStep: (n) => annotator.setNextStep(n),
    setStepNumber: (id, n) => annotator.setStepNumber(id, n),
    textBackground: annotator.textBackground,
    setTextBackground: (c) => annotator.setTextBackground(c),
  };
}

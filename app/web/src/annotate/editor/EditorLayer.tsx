// The editor over the picture viewer: the viewer's tool inputs wired to the pointer handler, and the
// annotation layer with the draft, the selection chrome and the text field drawn from the editor.

import { useEffect } from 'react';
import { AnnotationLayer, type LayerContext } from '../layer/AnnotationLayer';
import type { View, Viewport } from '../../viewer/viewMath';
import type { ViewerProps } from '../../viewer/Viewer';
import { textBox } from '../geometry/bounds';
import type { Rect } from '../geometry/types';
import { TextEditor } from './TextEditor';
import type { WindowEditor } from './useAnnotator';
import { toolCursor } from './cursors';

export function canvasBindings({ annotator, pointer }: WindowEditor): Partial<ViewerProps> {
  return {
    annotating: annotator.tool !== 'select',
    selecting: annotator.tool === 'select',
    hasSelection: annotator.selectedIds.length > 0,
    cursor: toolCursor(annotator.tool, annotator.style.color, annotator.nextStep),
    onViewScale: (scale) => { annotator.viewScale = scale; },
    onToolDown: (p, m) => pointer.down(p, m),
    onToolMove: (p, m) => pointer.move(p, m),
    onToolUp: (p, m) => pointer.up(p, m),
    onToolCancel: () => void pointer.cancel(),
    onToolHover: (p, m) => pointer.hover(p, m),
    onToolDoubleClick: (p, m) => pointer.doubleClick(p, m),
    onToolContextMenu: (p, m) => pointer.contextMenu(p, m),
    onGestureStart: () => pointer.gestureStart(),
    onGestureUpdate: (scale, degrees) => pointer.gestureUpdate(scale, degrees),
    onGestureEnd: () => pointer.gestureEnd(),
  };
}

// The crop tool's draft and the tilt its straighten preview turns the annotations by.
export interface CropShown {
  draft: Rect | null;
  tilt: number;
}

export function EditorLayer({ editor, view, viewport, layer, crop }: {
  editor: WindowEditor; view: View; viewport: Viewport; layer: LayerContext; crop?: CropShown;
}) {
  const { annotator } = editor;
  const edit = annotator.editor;
  useEffect(() => {
    annotator.viewCentre = { x: view.cx, y: view.cy };
  }, [annotator, view.cx, view.cy]);
  return (
    <>
      <AnnotationLayer view={view} viewport={viewport} layer={layer} annotations={annotator.annotations} draft={annotator.draft}
        editingId={edit?.id ?? null} hidden={annotator.annotationsHidden} selectedIds={new Set(annotator.selectedIds)}
        marquee={annotator.marquee} marqueeShape={annotator.marqueeShape} pixelSelection={annotator.pixelSelection} pixelShape={annotator.pixelShape}
        measure={annotator.measure} cropDraft={crop?.draft} tilt={crop?.tilt} />
      {edit && (
        <TextEditor key={edit.key} edit={edit} view={view} viewport={viewport}
          widest={(content) => textBox(edit.anchor, content, edit.size, annotator.measure).width}
          onCommit={(content, key) => annotator.commitText(content, key)} onCancel={(key) => annotator.cancelText(key)} />
      )}
    </>
  );
}

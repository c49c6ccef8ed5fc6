// The document's annotations drawn over the picture viewer as SVG in screen space: picture pixels are
// mapped onto the viewer by the view's scale and centre, in the order exports paint them.

import { useMemo } from 'react';
import type { ImageSummary } from '../../backend/records';
import { t } from '../../i18n';
import { tiledPicture } from '../../viewer/tiles';
import type { View, Viewport } from '../../viewer/viewMath';
import { CropOverlay, GuideLines, MarqueeBox, PixelSelectionOutline, SelectionChrome, type RegionShape } from '../chrome/Chrome';
import type { Guide } from '../geometry/guides';
import type { Annotation, ImageAnnotation, Measure, Rect } from '../geometry/types';
import type { PreviewSource } from '../redaction/RedactionPreview';
import { AnnotationShape } from './AnnotationShape';
import { pageMeasure } from './measure';
import { layerItems } from './paint';

export interface LayerContext {
  doc: ImageSummary | null;
  // True while the view is zoomed or panned: shadows wait until it stops.
  interacting: boolean;
  fetchTile: (docId: number, level: number, col: number, row: number, signal?: AbortSignal) => Promise<Uint8Array>;
}

export interface AnnotationLayerProps {
  view: View;
  viewport: Viewport;
  annotations: readonly Annotation[];
  layer: LayerContext;
  draft?: Annotation | null;
  editingId?: string | null;
  hidden?: boolean;
  // The straighten preview's turn about the picture's centre, in degrees.
  tilt?: number;
  measure?: Measure;
  // The editor's chrome: drawn unless `chrome` is false, but for the pixel selection and the crop.
  chrome?: boolean;
  selectedIds?: ReadonlySet<string>;
  snapGuides?: readonly Guide[];
  marquee?: Rect | null;
  marqueeShape?: RegionShape;
  pixelSelection?: Rect | null;
  pixelShape?: RegionShape;
  cropDraft?: Rect | null;
}

export function AnnotationLayer(props: AnnotationLayerProps) {
  const { view, viewport, annotations, layer, draft = null, editingId = null, hidden = false, tilt = 0, measure, chrome = true } = props;
  const measured = measure ?? pageMeasure();
  const { fetchTile } = layer;
  const picture = useMemo(() => (layer.doc ? tiledPicture(layer.doc) : null), [layer.doc]);
  const pictures = useMemo(() => annotations.filter((a): a is ImageAnnotation => a.kind === 'image'), [annotations]);
  const source = useMemo<PreviewSource | null>(
    () => (picture ? { picture, fetchTile: (docId, level, col, row) => fetchTile(docId, level, col, row), pictures } : null),
    [picture, pictures, fetchTile],
  );
  const items = hidden ? [] : layerItems(annotations, draft, editingId);
  const tx = viewport.width / 2 - view.cx * view.scale;
  const ty = viewport.height / 2 - view.cy * view.scale;
  const turn = tilt && picture ? ` rotate(${tilt} ${picture.width / 2} ${picture.height / 2})` : '';
  // An empty layer is hidden: a visible one over the picture's canvas, even with nothing in it, is
  // composited again with every frame the canvas draws, a cost of its own for a software compositor.
  const empty = items.length === 0 && !props.pixelSelection && !(props.cropDraft && picture)
    && !(chrome && (props.selectedIds?.size || props.snapGuides?.length || props.marquee));
  return (
    <svg className="lv-annotation-layer" role="img" aria-label={t('Annotations')} width={viewport.width} height={viewport.height}
      style={{ position: 'absolute', left: 0, top: 0, pointerEvents: 'none', overflow: 'visible', visibility: empty ? 'hidden' : undefined }}>
      <g transform={`translate(${tx} ${ty}) scale(${view.scale})${turn}`}>
        {items.map(({ annotation, draft: drawing }) => (
          <AnnotationShape key={drawing ? `draft:${annotation.id}` : annotation.id} annotation={annotation} measure={measured}
            shadows={!drawing && !layer.interacting} source={source} />
        ))}
      </g>
      <g transform={`translate(${tx} ${ty}) scale(${view.scale})`}>
        {chrome && props.selectedIds && (
          <SelectionChrome scale={view.scale} measure={measured}
            selected={annotations.filter((a) => props.selectedIds!.has(a.id) && a.id !== editingId)} />
        )}
        {chrome && props.snapGuides && <GuideLines guides={props.snapGuides} scale={view.scale} />}
        {chrome && props.marquee && <MarqueeBox rect={props.marquee} shape={props.marqueeShape ?? 'rect'} scale={view.scale} />}
        {props.pixelSelection && <PixelSelectionOutline rect={props.pixelSelection} shape={props.pixelShape ?? 'rect'} />}
        {props.cropDraft && picture && (
          <CropOverlay crop={props.cropDraft} picture={{ x: 0, y: 0, width: picture.width, height: picture.height }} scale={view.scale} />
        )}
      </g>
    </svg>
  );
}

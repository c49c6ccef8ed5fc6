// The editor's chrome over the annotations, in picture pixels with every line width and size given in
// screen pixels (divided by the view scale): the selection frame and handles, the alignment guides, the
// marquee, the pixel selection's marching ants and the crop overlay.

import type { SVGProps } from 'react';
import { annotationBounds, pivotOf } from '../geometry/bounds';
import type { Guide } from '../geometry/guides';
import { handlePoint, selectionFrame, selectionHandles } from '../geometry/selection';
import { rotationOf, type Annotation, type Measure, type Rect } from '../geometry/types';
import { grow, normalised, rotateAbout } from '../geometry/vec';
import './chrome.css';

export const ACCENT = '#0a84ff';

export type RegionShape = 'rect' | 'ellipse';

function Region({ rect, shape, ...paint }: { rect: Rect; shape: RegionShape } & SVGProps<SVGRectElement & SVGEllipseElement>) {
  const r = normalised(rect);
  return shape === 'ellipse'
    ? <ellipse cx={r.x + r.width / 2} cy={r.y + r.height / 2} rx={r.width / 2} ry={r.height / 2} {...paint} />
    : <rect x={r.x} y={r.y} width={r.width} height={r.height} {...paint} />;
}

export function SelectionChrome({ selected, scale, measure }: { selected: readonly Annotation[]; scale: number; measure: Measure }) {
  const px = (n: number) => n / scale;
  const frame = selectionFrame(selected, measure);
  const handles = selectionHandles(selected, scale, measure);
  const rotate = handles.find((h) => h.kind === 'rotate');
  const turn = (r: number, at: { x: number; y: number }) => (r ? `rotate(${r} ${at.x} ${at.y})` : undefined);
  return (
    <g className="lv-selection" fill="none" stroke={ACCENT}>
      {selected.length > 1 && selected.filter((a) => a.kind !== 'arrow').map((a) => {
        const pivot = pivotOf(a, measure);
        const box = grow(annotationBounds(a, measure), px(2));
        return <rect key={a.id} {...box} strokeWidth={px(1)} opacity={0.55} transform={turn(rotationOf(a), pivot)} />;
      })}
      {frame && (
        <rect {...normalised(frame.box)} strokeWidth={px(1.5)} strokeDasharray={selected.length > 1 ? `${px(5)} ${px(3)}` : undefined}
          transform={turn(frame.rotation, frame.pivot)} />
      )}
      {frame && rotate && (() => {
        const top = rotateAbout(handlePoint(frame.box, 'n'), frame.pivot, frame.rotation);
        return <line x1={top.x} y1={top.y} x2={rotate.at.x} y2={rotate.at.y} strokeWidth={px(1)} />;
      })()}
      {handles.map((h, i) => h.round
        ? <circle key={i} cx={h.at.x} cy={h.at.y} r={px(5)} fill="#fff" strokeWidth={px(1.5)} />
        : <rect key={i} x={h.at.x - px(4)} y={h.at.y - px(4)} width={px(8)} height={px(8)} fill="#fff" strokeWidth={px(1.5)}
            transform={turn(frame?.rotation ?? 0, h.at)} />)}
    </g>
  );
}

export function GuideLines({ guides, scale }: { guides: readonly Guide[]; scale: number }) {
  return (
    <g className="lv-guides" stroke="#ff2d78" strokeWidth={1 / scale}>
      {guides.map((g, i) => (g.axis === 'x'
        ? <line key={i} x1={g.at} x2={g.at} y1={g.from} y2={g.to} />
        : <line key={i} x1={g.from} x2={g.to} y1={g.at} y2={g.at} />))}
    </g>
  );
}

export function MarqueeBox({ rect, shape, scale }: { rect: Rect; shape: RegionShape; scale: number }) {
  return <Region rect={rect} shape={shape} fill="rgba(10,132,255,0.12)" stroke={ACCENT} strokeWidth={1 / scale} />;
}

// Marching ants that keep their screen width at any zoom; the dash stands still for reduced motion
// (chrome.css).
export function PixelSelectionOutline({ rect, shape }: { rect: Rect; shape: RegionShape }) {
  return (
    <g className="lv-pixel-selection">
      <Region rect={rect} shape={shape} fill="rgba(255,255,255,0.06)" stroke="#fff" strokeWidth={1.5} vectorEffect="non-scaling-stroke" />
      <Region rect={rect} shape={shape} className="lv-ants" fill="none" stroke="#000" strokeWidth={1.5} strokeDasharray="5 5"
        vectorEffect="non-scaling-stroke" />
    </g>
  );
}

export function CropOverlay({ crop, picture, scale }: { crop: Rect; picture: Rect; scale: number }) {
  const c = normalised(crop);
  const px = (n: number) => n / scale;
  // A frame far larger than the picture, with the crop cut out of it by the even-odd rule.
  const far = grow(picture, Math.max(picture.width, picture.height) * 4);
  const box = (r: Rect) => `M${r.x} ${r.y}h${r.width}v${r.height}h${-r.width}Z`;
  const handles = (['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'] as const).map((h) => handlePoint(c, h));
  return (
    <g className="lv-crop">
      <path d={`${box(far)} ${box(c)}`} fillRule="evenodd" fill="rgba(0,0,0,0.55)" />
      <rect {...c} fill="none" stroke="#fff" strokeWidth={px(1.5)} strokeDasharray={`${px(6)} ${px(4)}`} />
      {handles.map((p, i) => (
        <rect key={i} x={p.x - px(4.5)} y={p.y - px(4.5)} width={px(9)} height={px(9)} fill="#fff" stroke="#333" strokeWidth={px(1)} />
      ))}
    </g>
  );
}

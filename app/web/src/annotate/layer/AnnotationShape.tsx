// The drawing of one annotation in picture pixels, as the core's renderer paints it into exports:
// the outline behind the shape, the shape in its opaque colour, the whole faded by the stroke's alpha,
// and a drop shadow straight down once the drawing has settled.

import { useId, type ReactNode } from 'react';
import { emojiText } from '../../backend/emoji';
import { arrowOutline, arrowSamples } from '../geometry/arrow';
import { annotationBounds, pivotOf, rotatedBounds } from '../geometry/bounds';
import { clampCornerRadius, markerDigits, snapRectToPixels, stampLabelPill, textLayout } from '../geometry/shapes';
import { rotationOf, type Annotation, type Color, type Measure, type Point, type Rect } from '../geometry/types';
import { normalised } from '../geometry/vec';
import { annotationFonts } from './measure';
import { castsShadow, cssColour, DEFAULT_OUTLINE, finishOf, opaque } from './paint';
import { Lettering } from './Lettering';
import { StampFace } from './StampFace';
import { LineEditShape } from '../../pdf/LineEditShape';
import { RedactionPreview, type PreviewSource } from '../redaction/RedactionPreview';

export interface ShapeProps {
  annotation: Annotation;
  measure: Measure;
  // Settled annotations throw shadows; drafts and a view being zoomed or panned do not.
  shadows: boolean;
  // The picture redaction previews are made from; none draws no preview.
  source: PreviewSource | null;
}

const points = (list: readonly Point[]) => list.map((p) => `${p.x},${p.y}`).join(' ');
const outlineOf = (a: { outline?: Color | null }) => a.outline ?? DEFAULT_OUTLINE;
const showsOutline = (c: Color) => c.a > 0;

// The shadow falls from the shape's silhouette: a translucent fill inside an opaque stroke darkens the
// picture under it as much as the stroke does (`gain` lifts the fill's alpha to the stroke's).
function ShadowFilter({ id, region, offset, gain }: { id: string; region: Rect; offset: number; gain: number }) {
  return (
    <filter id={id} filterUnits="userSpaceOnUse" colorInterpolationFilters="sRGB" x={region.x} y={region.y} width={region.width} height={region.height}>
      <feComponentTransfer in="SourceAlpha" result="silhouette">
        <feFuncA type="linear" slope={gain} />
      </feComponentTransfer>
      <feGaussianBlur in="silhouette" stdDeviation={offset / 2} />
      <feOffset dy={offset} result="dropped" />
      <feFlood floodColor="#000" floodOpacity={0.35} />
      <feComposite in2="dropped" operator="in" result="shadow" />
      <feMerge>
        <feMergeNode in="shadow" />
        <feMergeNode in="SourceGraphic" />
      </feMerge>
    </filter>
  );
}

function silhouetteGain(a: Annotation): number {
  if ((a.kind !== 'rect' && a.kind !== 'ellipse') || !a.fill || !a.stroke) return 1;
  return a.fill.a < a.stroke.color.a ? a.stroke.color.a / Math.max(1, a.fill.a) : 1;
}

// What is painted under an annotation without its outline or shadow: a text's background box.
function underlay(a: Annotation, measure: Measure): ReactNode {
  if (a.kind !== 'text' || !a.background) return null;
  const widest = Math.max(0, ...a.content.split('\n').map((line) => measure(line, a.size)));
  const box = textLayout(a.position, a.content, a.size, true, widest).background!;
  return <rect {...box} rx={0.25 * a.size} fill={cssColour(a.background)} />;
}

function Polyline({ list, colour, width, outline, outlineWidth }: {
  list: readonly Point[]; colour: Color; width: number; outline: Color; outlineWidth: number;
}) {
  const at = list.length === 1 ? [list[0], list[0]] : list;
  return (
    <g opacity={colour.a / 255} strokeLinecap="round" strokeLinejoin="round" fill="none">
      {showsOutline(outline) && <polyline points={points(at)} stroke={cssColour(outline)} strokeWidth={width + 2 * outlineWidth} />}
      <polyline points={points(at)} stroke={opaque(colour)} strokeWidth={width} />
    </g>
  );
}

function BoxShape({ a, outlineWidth }: { a: Extract<Annotation, { kind: 'rect' | 'ellipse' }>; outlineWidth: number }) {
  const box = normalised(a.bounds);
  const stroke = a.stroke && a.stroke.width > 0 ? a.stroke : null;
  const outline = outlineOf(a);
  const radius = a.kind === 'rect' ? clampCornerRadius(a.cornerRadius ?? 0, box.width, box.height) : 0;
  const shape = (props: Record<string, string | number>) =>
    a.kind === 'rect'
      ? <rect x={box.x} y={box.y} width={box.width} height={box.height} rx={radius} ry={radius} {...props} />
      : <ellipse cx={box.x + box.width / 2} cy={box.y + box.height / 2} rx={box.width / 2} ry={box.height / 2} {...props} />;
  const outlineWidthTotal = stroke ? stroke.width + 2 * outlineWidth : 2 * outlineWidth;
  return (
    <g opacity={stroke ? stroke.color.a / 255 : 1} strokeLinejoin="round">
      {showsOutline(outline) && (stroke || a.fill) && shape({ fill: 'none', stroke: cssColour(outline), strokeWidth: outlineWidthTotal })}
      {a.fill && shape({ fill: cssColour(stroke ? { ...a.fill, a: Math.min(255, Math.round((a.fill.a * 255) / Math.max(1, stroke.color.a))) } : a.fill), stroke: 'none' })}
      {stroke && shape({ fill: 'none', stroke: opaque(stroke.color), strokeWidth: stroke.width })}
    </g>
  );
}

function Disc({ at, radius, colour, outline, outlineWidth }: { at: Point; radius: number; colour: Color; outline: Color; outlineWidth: number }) {
  return (
    <>
      {showsOutline(outline) && <circle cx={at.x} cy={at.y} r={radius} fill="none" stroke={cssColour(outline)} strokeWidth={2 * outlineWidth} />}
      <circle cx={at.x} cy={at.y} r={radius} fill={opaque(colour)} />
    </>
  );
}

function body(a: Annotation, measure: Measure, outlineWidth: number, emojiOutline: string, source: PreviewSource | null): ReactNode {
  switch (a.kind) {
    case 'arrow': {
      if (a.head === false) {
        return <Polyline list={arrowSamples(a.start, a.end, a.via)} colour={a.stroke.color} width={a.stroke.width} outline={outlineOf(a)} outlineWidth={outlineWidth} />;
      }
      const outline = arrowOutline(a.start, a.end, a.via, a.stroke.width);
      if (!outline) return null;
      return (
        <g opacity={a.stroke.color.a / 255}>
          {showsOutline(outlineOf(a)) && <polygon points={points(outline)} fill="none" stroke={cssColour(outlineOf(a))} strokeWidth={2 * outlineWidth} strokeLinejoin="round" />}
          <polygon points={points(outline)} fill={opaque(a.stroke.color)} />
        </g>
      );
    }
    case 'pen':
      if (a.highlighter) {
        const at = a.points.length === 1 ? [a.points[0], a.points[0]] : a.points;
        return <polyline points={points(at)} fill="none" stroke={cssColour(a.stroke.color)} strokeWidth={a.stroke.width} strokeLinecap="round" strokeLinejoin="round" />;
      }
      return <Polyline list={a.points} colour={a.stroke.color} width={a.stroke.width} outline={outlineOf(a)} outlineWidth={outlineWidth} />;
    case 'rect':
    case 'ellipse':
      return <BoxShape a={a} outlineWidth={outlineWidth} />;
    case 'highlight': {
      const box = normalised(a.bounds);
      return <rect x={box.x} y={box.y} width={box.width} height={box.height} fill={cssColour(a.color)} />;
    }
    case 'marker': {
      const digits = markerDigits(a.position, a.radius);
      return (
        <g opacity={a.color.a / 255}>
          <Disc at={a.position} radius={a.radius} colour={a.color} outline={outlineOf(a)} outlineWidth={outlineWidth} />
          <Lettering text={String(a.number)} x={digits.x} y={digits.baseline} size={digits.size} anchor="middle" />
        </g>
      );
    }
    case 'stamp': {
      const pill = a.label ? stampLabelPill(a.position, a.radius, measure(a.label, 0.62 * a.radius)) : null;
      const outline = outlineOf(a);
      return (
        <g opacity={a.color.a / 255}>
          {pill && showsOutline(outline) && (
            <rect {...pill.box} rx={pill.radius} fill="none" stroke={cssColour(outline)} strokeWidth={2 * outlineWidth} />
          )}
          {showsOutline(outline) && <circle cx={a.position.x} cy={a.position.y} r={a.radius} fill="none" stroke={cssColour(outline)} strokeWidth={2 * outlineWidth} />}
          {pill && <rect {...pill.box} rx={pill.radius} fill="rgb(24,24,24)" />}
          {pill && <Lettering text={a.label!} x={pill.labelX} y={pill.baseline} size={pill.fontSize} />}
          <StampFace symbol={a.symbol} colour={a.color} at={a.position} radius={a.radius} />
        </g>
      );
    }
    case 'text': {
      if (a.line) return <LineEditShape a={a} line={a.line} />;
      const layout = textLayout(a.position, a.content, a.size, false, 0);
      const outline = outlineOf(a);
      return (
        <g>
          <g opacity={a.color.a / 255}>
            {layout.lines.map((line, k) => (
              <text key={k} x={a.position.x} y={layout.baselines[k]} fontSize={a.size} fontWeight="bold" fontFamily={annotationFonts()}
                fill={opaque(a.color)} style={{ whiteSpace: 'pre' }}
                {...(showsOutline(outline) ? { stroke: cssColour(outline), strokeWidth: 2 * outlineWidth, strokeLinejoin: 'round' as const, paintOrder: 'stroke' } : {})}>
                {line}
              </text>
            ))}
          </g>
        </g>
      );
    }
    case 'emoji': {
      const text = emojiText(a.glyph);
      if (!text || !(a.size > 0)) return null;
      return (
        <text x={a.center.x} y={a.center.y} fontSize={a.size * 0.86} textAnchor="middle" dominantBaseline="central"
          filter={showsOutline(outlineOf(a)) ? `url(#${emojiOutline})` : undefined}>
          {text}
        </text>
      );
    }
    case 'image': {
      const box = normalised(a.bounds);
      const opacity = a.opacity ?? 1;
      return <image href={a.src} x={box.x} y={box.y} width={box.width} height={box.height} preserveAspectRatio="none" opacity={opacity < 1 ? opacity : undefined} />;
    }
    case 'redaction': {
      const b = normalised(a.bounds);
      if ((a.method ?? 'solid') === 'solid') {
        const box = snapRectToPixels(b, source?.picture.width ?? Infinity, source?.picture.height ?? Infinity);
        return <rect {...box} fill="#000" />;
      }
      if (!source) return null;
      return <RedactionPreview redaction={a} region={snapRectToPixels(b, source.picture.width, source.picture.height)} source={source} />;
    }
  }
}

// Sixteen copies of the picture's shape in the outline colour, around it at the outline's width.
function EmojiOutlineFilter({ id, colour, width }: { id: string; colour: Color; width: number }) {
  const offsets = Array.from({ length: 16 }, (_, k) => ({ dx: width * Math.cos((k * Math.PI) / 8), dy: width * Math.sin((k * Math.PI) / 8) }));
  return (
    <filter id={id} x="-50%" y="-50%" width="200%" height="200%" colorInterpolationFilters="sRGB">
      <feFlood floodColor={opaque(colour)} floodOpacity={colour.a / 255} result="flood" />
      <feComposite in="flood" in2="SourceAlpha" operator="in" result="shape" />
      {offsets.map((o, k) => <feOffset key={k} in="shape" dx={o.dx} dy={o.dy} result={`ring${k}`} />)}
      <feMerge>
        {offsets.map((_, k) => <feMergeNode key={k} in={`ring${k}`} />)}
        <feMergeNode in="SourceGraphic" />
      </feMerge>
    </filter>
  );
}

export function AnnotationShape({ annotation: a, measure, shadows, source }: ShapeProps) {
  const id = useId().replace(/[^a-zA-Z0-9_-]/g, '');
  const finish = finishOf(a);
  const turn = rotationOf(a);
  const pivot = turn ? pivotOf(a, measure) : null;
  const drawn = body(a, measure, finish.outline, `${id}-ring`, source);
  if (drawn === null) return null;
  const shadow = shadows && castsShadow(a) && finish.shadow > 0;
  const around = shadow ? rotatedBounds(a, measure) : annotationBounds(a, measure);
  const reach = finish.outline + 3 * finish.shadow;
  const turned = (node: ReactNode) => (pivot ? <g transform={`rotate(${turn} ${pivot.x} ${pivot.y})`}>{node}</g> : node);
  const under = underlay(a, measure);
  return (
    <g data-id={a.id} data-kind={a.kind}>
      {under && turned(under)}
      <g filter={shadow ? `url(#${id}-shadow)` : undefined}>
        {shadow && (
          <ShadowFilter id={`${id}-shadow`} offset={finish.shadow} gain={silhouetteGain(a)}
            region={{ x: around.x - reach, y: around.y - reach, width: around.width + 2 * reach, height: around.height + 2 * reach + finish.shadow }} />
        )}
        {a.kind === 'emoji' && <EmojiOutlineFilter id={`${id}-ring`} colour={outlineOf(a)} width={finish.outline} />}
        {turned(drawn)}
      </g>
    </g>
  );
}

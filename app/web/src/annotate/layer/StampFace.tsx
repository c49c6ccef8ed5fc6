// A stamp's disc with its symbol, as exports paint it. The layer draws placed stamps with it and the
// stickers panel and the stamp preview draw their choices with it, so a symbol that the layer can
// draw never turns into a missing glyph elsewhere.

import { stampGlyph } from '../geometry/shapes';
import type { Color, Point, StampSymbol } from '../geometry/types';
import { Lettering } from './Lettering';
import { opaque } from './paint';

export function StampFace({ symbol, colour, at, radius }: { symbol: StampSymbol; colour: Color; at: Point; radius: number }) {
  return (
    <>
      <circle cx={at.x} cy={at.y} r={radius} fill={opaque(colour)} />
      {stampGlyph(symbol, at, radius).map((part, i) => part.type === 'text'
        ? <Lettering key={i} text={part.text} x={part.x} y={part.y} size={part.size} anchor="middle" />
        : <path key={i} d={part.d} fill={part.fill ? '#fff' : 'none'} stroke={part.fill ? 'none' : '#fff'} strokeWidth={part.width}
            strokeLinecap={part.round ? 'round' : 'butt'} strokeLinejoin={part.round ? 'round' : 'miter'} />)}
    </>
  );
}

// The face alone in a square picture for buttons and previews, its box sized by the caller's CSS.
const BOX = 20;

export function StampPicture({ symbol, colour, className }: { symbol: StampSymbol; colour: Color; className?: string }) {
  return (
    <svg className={className} viewBox={`${-BOX / 2} ${-BOX / 2} ${BOX} ${BOX}`} aria-hidden="true">
      <StampFace symbol={symbol} colour={colour} at={{ x: 0, y: 0 }} radius={BOX / 2} />
    </svg>
  );
}

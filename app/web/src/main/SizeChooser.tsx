// The five size chips of the style toolbar, each a radio button showing its size as a glyph, and the
// glyph itself for the palette's size well.

import { t } from '../i18n';
import { SIZE_KEYS, SIZE_NAMES, type SizeKey } from '../annotate/editor/style';
import { GLYPH_BOX, sizeGlyph, type Glyph, type SizeContext } from './sizeGlyphs';

export function SizeChooser({ context, size, onChange }: {
  context: SizeContext;
  size: SizeKey;
  onChange: (size: SizeKey) => void;
}) {
  const label = t(context.label);
  return (
    <div className="lv-sizes" role="radiogroup" aria-label={label}>
      {SIZE_KEYS.map((key) => {
        const name = t('{context}: {size name}', { context: label, 'size name': t(SIZE_NAMES[key]) });
        return (
          <button key={key} type="button" role="radio" aria-checked={key === size} aria-label={name} title={name}
            className="lv-size-chip" onClick={() => onChange(key)}>
            <SizeGlyph glyph={sizeGlyph(context.glyph, key)} />
          </button>
        );
      })}
    </div>
  );
}

// A wavy freehand stroke across the box.
const STROKE_PATH = 'M4 16 C8 6 12 20 20 8';

// One size as a picture: the chips and the palette's size well draw it alike.
export function SizeGlyph({ glyph }: { glyph: Glyph }) {
  return (
    <svg className="lv-size-glyph" viewBox={`0 0 ${GLYPH_BOX} ${GLYPH_BOX}`} width={GLYPH_BOX} height={GLYPH_BOX} aria-hidden="true"
      fill="none" stroke="currentColor" strokeLinecap="round" strokeLinejoin="round">
      <GlyphShape glyph={glyph} />
    </svg>
  );
}

function GlyphShape({ glyph }: { glyph: Glyph }) {
  const middle = GLYPH_BOX / 2;
  switch (glyph.kind) {
    case 'line': {
      const { from, to, barbs, width } = glyph;
      const tip = barbs ? ` M${barbs[0].x} ${barbs[0].y} L${to.x} ${to.y} L${barbs[1].x} ${barbs[1].y}` : '';
      return <path d={`M${from.x} ${from.y} L${to.x} ${to.y}${tip}`} strokeWidth={width} />;
    }
    case 'stroke':
      return <path d={STROKE_PATH} strokeWidth={glyph.width} />;
    case 'highlighter':
      return <line x1={4} y1={middle} x2={GLYPH_BOX - 4} y2={middle} strokeWidth={glyph.width} strokeLinecap="butt"
        strokeOpacity={glyph.opacity} />;
    case 'border': {
      const { rect, radius, width } = glyph;
      return <rect x={rect.x} y={rect.y} width={rect.width} height={rect.height} rx={radius} strokeWidth={width} />;
    }
    case 'text':
      return <text x={middle} y={middle} fontSize={GLYPH_BOX * glyph.scale} textAnchor="middle" dominantBaseline="central"
        fill="currentColor" stroke="none">A</text>;
    case 'disc':
      return <circle cx={middle} cy={middle} r={glyph.radius} fill="currentColor" stroke="none" />;
  }
}

// A retyped PDF line on its page: the old text's area filled with the paper's colour, and the new
// text over it in the ink's colour and the page's font.

import type { PdfLine, TextAnnotation } from '../annotate/geometry/types';
import { opaque } from '../annotate/layer/paint';
import { lineTextStyle } from './lineFont';

const LINE_HEIGHT = 1.25;

export function LineEditShape({ a, line }: { a: TextAnnotation; line: PdfLine }) {
  const blank = a.content.trim() === '';
  return (
    <g>
      <rect {...line.box} fill={opaque(line.paper)} />
      {!blank && (
        <g>
          {a.content.split('\n').map((text, k) => (
            <text key={k} x={a.position.x} y={a.position.y + 0.8 * a.size + k * LINE_HEIGHT * a.size} fill={opaque(a.color)}
              style={lineTextStyle(line, a.size)}>
              {text}
            </text>
          ))}
        </g>
      )}
    </g>
  );
}

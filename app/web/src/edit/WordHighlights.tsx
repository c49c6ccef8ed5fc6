// The selected recognised words over the viewer, merged into one rounded box per line, with the
// button that copies them beside the last box.

import { t } from '../i18n';
import { toScreen, type View, type Viewport } from '../viewer/viewMath';
import { runBoxes } from './recognizedText';
import type { TextRecognition } from './textRecognition';
import './edit.css';

// Screen pixels.
const CORNER = 4;
const BUTTON_GAP = 6;

export function WordHighlights({ text, view, viewport }: { text: TextRecognition; view: View; viewport: Viewport }) {
  const run = text.run;
  if (!run) return null;
  const boxes = runBoxes(text.words, run).map((box) => {
    const a = toScreen(view, viewport, box);
    return { x: a.x, y: a.y, width: box.width * view.scale, height: box.height * view.scale };
  });
  const last = boxes.at(-1);
  if (!last) return null;
  return (
    <>
      <svg className="lv-word-highlights" width={viewport.width} height={viewport.height} aria-hidden="true">
        {boxes.map((b, i) => {
          const r = Math.min(CORNER, b.height / 4);
          return <rect key={i} {...b} rx={r} ry={r} />;
        })}
      </svg>
      <button type="button" className="lv-copy-words" style={{ left: last.x + last.width + BUTTON_GAP, top: last.y + last.height + BUTTON_GAP }}
        title={`${t('Copy text')} (⌘C)`} onPointerDown={(e) => e.stopPropagation()} onClick={() => void text.copy()}>
        {text.copied ? t('Copied') : t('Copy text')}
      </button>
    </>
  );
}

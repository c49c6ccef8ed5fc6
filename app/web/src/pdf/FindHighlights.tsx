// The matches of the shown page over its text, in the text layer's pixels: each part of a match is
// measured on the text element that holds it.

import { useEffect, useState, useSyncExternalStore, type RefObject } from 'react';
import type { View } from '../viewer/viewMath';
import type { FindMatch } from './findRecords';
import type { PdfFind } from './pdfFind';
import { layerTexts } from './textLayer';

interface Hit {
  x: number;
  y: number;
  width: number;
  height: number;
  current: boolean;
}

const MAX_HITS = 1500;

function hitsOf(layer: HTMLElement, matches: readonly FindMatch[], current: FindMatch | undefined, scale: number): Hit[] {
  const texts = layerTexts(layer);
  const origin = layer.getBoundingClientRect();
  const hits: Hit[] = [];
  for (const match of matches) {
    const isCurrent = match === current;
    if (hits.length >= MAX_HITS && !isCurrent) continue;
    if (match.box) {
      hits.push({ ...match.box, current: isCurrent });
      continue;
    }
    for (const part of match.parts) {
      const text = texts[part.item]?.firstChild;
      if (!text || text.nodeType !== Node.TEXT_NODE || part.to > (text.textContent?.length ?? 0)) continue;
      const range = document.createRange();
      range.setStart(text, part.from);
      range.setEnd(text, part.to);
      for (const r of range.getClientRects()) {
        hits.push({ x: (r.left - origin.left) / scale, y: (r.top - origin.top) / scale, width: r.width / scale, height: r.height / scale, current: isCurrent });
      }
    }
  }
  return hits;
}

export function FindHighlights({ find, page, layer, view, transform, reveal }: {
  find: PdfFind; page: number; layer: RefObject<HTMLElement | null>; view: View; transform: string; reveal: (box: Hit) => void;
}) {
  useSyncExternalStore((listener) => find.subscribe(listener), () => `${find.cursor}:${find.matches.length}:${find.token}`);
  const [hits, setHits] = useState<Hit[]>([]);
  const [revealed, setRevealed] = useState(find.token);
  const onPage = find.matches.filter((m) => m.page === page);
  const current = find.matches[find.cursor];
  useEffect(() => {
    const element = layer.current;
    // The layer lays its text out asynchronously: measure once it has some.
    const measure = () => (element && layerTexts(element).length > 0 ? setHits(hitsOf(element, onPage, current, view.scale)) : setHits([]));
    measure();
    const again = setTimeout(measure, 300);
    return () => clearTimeout(again);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the matches change with the token and the cursor
  }, [find.token, find.cursor, find.matches, page, view.scale, layer]);
  useEffect(() => {
    const first = hits.find((h) => h.current);
    if (first && revealed !== find.token) {
      setRevealed(find.token);
      reveal(first);
    }
  }, [hits, find.token, revealed, reveal]);
  return (
    <div className="pdf-find-layer" style={{ transform }} aria-hidden="true">
      {hits.map((h, i) => <div key={i} className={`pdf-find-hit${h.current ? ' current' : ''}`} style={{ left: h.x, top: h.y, width: h.width, height: h.height }} />)}
    </div>
  );
}

// The first page as PDF.js drew it, over the stage and fitted as the viewer fits a picture, until its
// stored picture takes its place (firstPageView.ts).

import { useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import type { FirstPageView } from './firstPageView';

export function PdfFirstPage({ view }: { view: FirstPageView }) {
  const shown = useSyncExternalStore(view.subscribe, () => view.shown);
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = holder.current;
    if (!box || !shown) return;
    box.append(shown.canvas);
    return () => shown.canvas.remove();
  }, [shown]);
  return shown ? <div ref={holder} className="pdf-first-page" aria-hidden="true" /> : null;
}

// The first page as PDF.js drew it, over the stage and fitted as the viewer fits a picture, until its
// stored picture takes its place (firstPageView.ts).

import { useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import type { FirstPageView } from './firstPageView';
import { releaseCanvas } from './renderPages';

// The page drawn down to the stage once, smoothed: the engine's own scaling of a canvas four times
// larger than its box, at every paint, breaks thin letters apart.
function fittedCopy(page: HTMLCanvasElement, box: HTMLElement): HTMLCanvasElement | null {
  const fit = Math.min(1, box.clientWidth / page.width, box.clientHeight / page.height);
  const ratio = window.devicePixelRatio || 1;
  if (!(fit > 0)) return null;
  const copy = document.createElement('canvas');
  copy.width = Math.max(1, Math.round(page.width * fit * ratio));
  copy.height = Math.max(1, Math.round(page.height * fit * ratio));
  const context = copy.getContext('2d');
  if (!context) return null;
  context.imageSmoothingQuality = 'high';
  context.drawImage(page, 0, 0, copy.width, copy.height);
  copy.style.width = `${page.width * fit}px`;
  copy.style.height = `${page.height * fit}px`;
  return copy;
}

export function PdfFirstPage({ view }: { view: FirstPageView }) {
  const shown = useSyncExternalStore(view.subscribe, () => view.shown);
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = holder.current;
    if (!box || !shown) return;
    const copy = fittedCopy(shown.canvas, box);
    const element = copy ?? shown.canvas;
    box.append(element);
    return () => {
      element.remove();
      if (copy) releaseCanvas(copy);
    };
  }, [shown]);
  return shown ? <div ref={holder} className="pdf-first-page" aria-hidden="true" /> : null;
}

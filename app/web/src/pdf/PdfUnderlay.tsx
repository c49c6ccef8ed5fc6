// The visible part of the page drawn again at the screen's resolution under the annotations, once the
// view has been still for 120 ms: a zoomed page stays sharp past its picture's 2400 px. Up to the
// picture's own resolution the picture is as sharp, and nothing is drawn twice: a page just opened
// shows fitted, while the next pages are still drawing.

import { useEffect, useRef, useState } from 'react';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { View, Viewport } from '../viewer/viewMath';
import { drawPdfRegion } from './drawRegion';
import { releaseCanvas } from './renderPages';

export function PdfUnderlay({ doc, index, scale, size, view, viewport }: {
  doc: PDFDocumentProxy; index: number; scale: number; size: { width: number; height: number }; view: View; viewport: Viewport;
}) {
  const shown = useRef<HTMLCanvasElement>(null);
  const [drawn, setDrawn] = useState<{ scale: number; left: number; top: number; width: number; height: number } | null>(null);
  // The page's origin on screen, and its screen rectangle clipped to the viewport.
  const originX = viewport.width / 2 - view.cx * view.scale;
  const originY = viewport.height / 2 - view.cy * view.scale;
  const left = Math.max(0, originX);
  const top = Math.max(0, originY);
  const right = Math.min(viewport.width, originX + size.width * view.scale);
  const bottom = Math.min(viewport.height, originY + size.height * view.scale);
  const rect = { x: Math.round(left - originX), y: Math.round(top - originY), width: Math.round(right - left), height: Math.round(bottom - top) };
  const key = [index, view.scale.toFixed(5), rect.x, rect.y, rect.width, rect.height].join(':');

  useEffect(() => {
    const ratio = window.devicePixelRatio || 1;
    if (rect.width <= 0 || rect.height <= 0 || view.scale * ratio <= 1) return;
    let pending: { cancel: () => void } | null = null;
    const timer = setTimeout(() => {
      const work = document.createElement('canvas');
      work.width = Math.ceil(rect.width * ratio);
      work.height = Math.ceil(rect.height * ratio);
      const drawing = drawPdfRegion(doc, index, scale * view.scale * ratio, rect.x * ratio, rect.y * ratio, work);
      pending = drawing;
      drawing.done.then(() => {
        const target = shown.current;
        if (!target) return;
        target.width = work.width;
        target.height = work.height;
        target.getContext('2d')?.drawImage(work, 0, 0);
        setDrawn({ scale: view.scale, left: rect.x + originX, top: rect.y + originY, width: rect.width, height: rect.height });
      }, () => undefined).finally(() => releaseCanvas(work));
    }, 120);
    return () => {
      clearTimeout(timer);
      pending?.cancel();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key holds the rectangle and the view scale
  }, [doc, key, scale]);

  const visible = drawn !== null && drawn.scale === view.scale;
  return (
    <canvas ref={shown} className="pdf-underlay" aria-hidden="true"
      style={drawn ? { left: drawn.left, top: drawn.top, width: drawn.width, height: drawn.height, visibility: visible ? 'visible' : 'hidden' } : { visibility: 'hidden' }} />
  );
}

// The launch picture's first view, drawn once into a canvas of its own size and stretched by CSS over
// the place the picture will take.

import { useLayoutEffect, useRef } from 'react';
import type { Rect } from '../backend/records';
import { releaseEarlyFirstView } from './earlyFirstView';
import type { FirstView } from './firstView';

export function FirstViewCanvas({ view, rect }: { view: FirstView; rect: Rect }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const context = canvas.current?.getContext('2d');
    context?.putImageData(new ImageData(view.pixels, view.width, view.height), 0, 0);
    // Drawn where the picture will lie: the first script's copy over the whole window is not needed.
    releaseEarlyFirstView();
  }, [view]);
  return (
    <canvas ref={canvas} className="lv-first-view" width={view.width} height={view.height} aria-hidden
      style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height }} />
  );
}

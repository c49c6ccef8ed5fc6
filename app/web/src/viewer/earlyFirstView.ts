// The launch picture's first view drawn by the page's first script, before the view framework and
// the window's view have loaded (seconds on a busy machine): a canvas fitted over the whole window.
// The viewer's own stand-in, which knows where the picture will lie and whether the full decode
// agrees with it, takes over as soon as it is drawn, and the early one is gone for good.

import type { FirstView } from './firstView';

const EARLY_CLASS = 'lv-first-view-early';

let early: HTMLCanvasElement | null = null;
let released = false;

export function paintEarlyFirstView(view: FirstView): void {
  if (released || early) return;
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d');
  if (!context) return;
  canvas.width = view.width;
  canvas.height = view.height;
  context.putImageData(new ImageData(view.pixels, view.width, view.height), 0, 0);
  canvas.className = EARLY_CLASS;
  canvas.setAttribute('aria-hidden', 'true');
  // Inline, since no style sheet may have loaded yet; above the views mounting under it, which have
  // nothing to show in its place until the viewer's stand-in is drawn.
  Object.assign(canvas.style, {
    position: 'fixed', inset: '0', width: '100%', height: '100%', objectFit: 'contain', pointerEvents: 'none', zIndex: '1',
  });
  document.body.append(canvas);
  early = canvas;
}

// Once the viewer draws its stand-in or the full picture, or the first view turns out not to be shown.
export function releaseEarlyFirstView(): void {
  released = true;
  early?.remove();
  early = null;
}

// The eight invisible resize edges of a window without the desktop's frame. Hidden in full screen.

import { useEffect, useState, type RefObject } from 'react';
import type { Backend } from '../backend/client';
import { EDGES, EdgeDrag, type Edge } from './windowEdges';

type EdgeCalls = Pick<Backend, 'windowFrame' | 'setWindowFrame' | 'cursorPosition' | 'isFullScreen' | 'onFullscreenChanged'>;

export function WindowEdges({ backend, page }: { backend: EdgeCalls; page: RefObject<HTMLElement | null> }) {
  const [fullScreen, setFullScreen] = useState(false);
  useEffect(() => {
    let live = true;
    backend.isFullScreen().then((on) => live && setFullScreen(on), () => undefined);
    const stop = backend.onFullscreenChanged((on) => setFullScreen(on));
    return () => {
      live = false;
      void stop.then((s) => s(), () => undefined);
    };
  }, [backend]);
  useEffect(() => {
    document.documentElement.classList.toggle('overhang', !fullScreen);
    return () => document.documentElement.classList.remove('overhang');
  }, [fullScreen]);
  if (fullScreen) return null;

  // `above` is what the window shows over the page (its menu bar): the page is that much shorter.
  const setPageSize = (above: number, size: { width: number; height: number } | null) => {
    const style = page.current?.style;
    if (!style) return;
    style.width = size ? `${size.width}px` : '';
    style.height = size ? `${size.height - above}px` : '';
  };

  const grab = (edge: Edge, e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const target = e.currentTarget;
    target.setPointerCapture(e.pointerId);
    let drag: EdgeDrag | null = null;
    let released = false;
    const move = () => drag?.move();
    const release = () => {
      released = true;
      drag?.release();
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', release);
      target.removeEventListener('pointercancel', release);
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', release);
    target.addEventListener('pointercancel', release);
    // The page's screen coordinates go stale once the window has been moved; its position within the
    // page at the press, put on the window's frame, is where the pointer was on the desktop.
    const inPage = { x: e.clientX, y: e.clientY };
    backend.windowFrame().then(
      (frame) => {
        const above = Math.max(0, frame.height - window.innerHeight);
        drag = new EdgeDrag(edge, frame, { x: frame.x + inPage.x, y: frame.y + above + inPage.y }, {
          pointer: () => backend.cursorPosition(),
          setWindowFrame: (f) => backend.setWindowFrame(f),
          setPageSize: (size) => setPageSize(above, size),
        });
        if (released) drag.release();
        else drag.move();
      },
      () => undefined,
    );
  };

  return (
    <div className="lv-edges" aria-hidden="true">
      {EDGES.map((edge) => (
        <div key={edge} className={`lv-edge lv-edge-${edge}`} data-edge={edge} onPointerDown={(e) => grab(edge, e)} />
      ))}
    </div>
  );
}

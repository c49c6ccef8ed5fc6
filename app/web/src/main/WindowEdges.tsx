// The eight invisible resize edges of a window without the desktop's frame. Hidden in full screen.

import { useEffect, useState, type RefObject } from 'react';
import type { Backend } from '../backend/client';
import { EDGES, EdgeDrag, type Edge } from './windowEdges';

type EdgeCalls = Pick<Backend, 'windowFrame' | 'setWindowFrame' | 'isFullScreen' | 'onFullscreenChanged'>;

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

  const setPageSize = (size: { width: number; height: number } | null) => {
    const style = page.current?.style;
    if (!style) return;
    style.width = size ? `${size.width}px` : '';
    style.height = size ? `${size.height}px` : '';
  };

  const grab = (edge: Edge, e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const target = e.currentTarget;
    target.setPointerCapture(e.pointerId);
    let latest = { x: e.clientX, y: e.clientY };
    let drag: EdgeDrag | null = null;
    let released = false;
    const move = (m: PointerEvent) => {
      latest = { x: m.clientX, y: m.clientY };
      drag?.move(latest.x, latest.y);
    };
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
    backend.windowFrame().then(
      (frame) => {
        drag = new EdgeDrag(edge, frame, e.clientX, e.clientY, {
          setWindowFrame: (f) => backend.setWindowFrame(f),
          setPageSize,
        });
        drag.move(latest.x, latest.y);
        if (released) drag.release();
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

// The eyedropper over the viewer: while a colour control waits for a colour and a picture is shown,
// the pointer reads what the viewer shows (checkerboard and adjustment preview included) and a release
// on the picture picks it.

import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import type { ImageSummary } from '../backend/records';
import { t } from '../i18n';
import { cancelColourRequest, pickColour, useColourRequested } from './eyedropperStore';
import { hexColour, loupePosition } from './loupe';
import type { ViewerHandle } from './Viewer';
import type { Point } from './viewMath';
import './eyedropper.css';

interface Loupe {
  at: Point;
  colour: string | null;
}

export function Eyedropper({ viewer, doc }: { viewer: RefObject<ViewerHandle | null>; doc: ImageSummary | null }) {
  const requested = useColourRequested();
  const [loupe, setLoupe] = useState<Loupe | null>(null);
  const overlay = useRef<HTMLDivElement>(null);
  const frame = useRef<number | null>(null);
  const lastPointer = useRef<{ clientX: number; clientY: number } | null>(null);
  const active = requested && doc !== null;

  // Another picture, or none, ends the request.
  useEffect(() => () => cancelColourRequest(), [doc?.docId]);

  // Esc goes to the eyedropper before any other handler of the window.
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      cancelColourRequest();
    };
    window.addEventListener('keydown', onKey, { capture: true });
    return () => window.removeEventListener('keydown', onKey, { capture: true });
  }, [active]);

  useEffect(() => {
    if (active) return;
    setLoupe(null);
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  }, [active]);

  const sample = (clientX: number, clientY: number) => {
    const rgba = viewer.current?.samplePixel(clientX, clientY) ?? null;
    return rgba && hexColour(rgba);
  };

  if (!active) return null;

  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    lastPointer.current = { clientX: e.clientX, clientY: e.clientY };
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const pointer = lastPointer.current;
      const box = overlay.current?.getBoundingClientRect();
      if (!pointer || !box) return;
      const at = loupePosition({ x: pointer.clientX - box.left, y: pointer.clientY - box.top }, box);
      setLoupe({ at, colour: sample(pointer.clientX, pointer.clientY) });
    });
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button === 2 || (e.button === 0 && e.ctrlKey)) cancelColourRequest();
  };

  const onPointerUp = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || e.ctrlKey) return;
    const colour = sample(e.clientX, e.clientY);
    if (colour) pickColour(colour);
  };

  return (
    <div
      ref={overlay}
      className="lv-eyedropper"
      role="dialog"
      aria-label={t('Pick a colour from the image')}
      onPointerMove={onPointerMove}
      onPointerDown={onPointerDown}
      onPointerUp={onPointerUp}
      onPointerLeave={() => {
        lastPointer.current = null;
        setLoupe(null);
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <p className="lv-eyedropper-hint">{t('Click the image to pick a colour. Esc cancels.')}</p>
      {loupe && (
        <div className="lv-eyedropper-loupe" style={{ left: loupe.at.x, top: loupe.at.y }}>
          {loupe.colour ? (
            <>
              <span className="lv-eyedropper-chip" style={{ background: loupe.colour }} />
              <span>{loupe.colour.toUpperCase()}</span>
            </>
          ) : (
            <span>{t('Outside the image')}</span>
          )}
        </div>
      )}
    </div>
  );
}

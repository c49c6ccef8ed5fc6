// The pickers the core shows before a take, one window per screen: drag a region or click a window
// (region and window picker), or click a screen (screen picker). Escape or a right click cancels; only
// the first answer of a window goes to the core, which closes the pickers.

import { useEffect, useMemo, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import type { Box, Point } from './bubbleGeometry';
import { boxBetween, deviceSizeText, firstOnly, pickable, readCssWindows, windowUnder, type CssWindow } from './pickGeometry';
import './record.css';
import { useWindowSize } from './useWindowSize';

const RED = '#f0323c';

function useEscape(cancel: () => void): void {
  useEffect(() => {
    const key = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      cancel();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [cancel]);
}

// The veil over everything but the chosen box, which gets a red outline and its size in device pixels.
function Veil({ box, size, children }: { box: Box | null; size: { width: number; height: number }; children?: React.ReactNode }) {
  const hole = box ? ` M${box.x} ${box.y} h${box.w} v${box.h} h${-box.w} Z` : '';
  const ratio = window.devicePixelRatio || 1;
  return (
    <svg className="lv-rec-veil" width={size.width} height={size.height} aria-hidden="true">
      <path d={`M0 0 H${size.width} V${size.height} H0 Z${hole}`} fill="rgba(0,0,0,0.28)" fillRule="evenodd" />
      {box && (
        <>
          <rect x={box.x} y={box.y} width={box.w} height={box.h} fill="none" stroke={RED} strokeWidth={2} />
          <text className="lv-rec-size-label" x={box.x + box.w} y={box.y + box.h + 18} textAnchor="end">{deviceSizeText(box.w, box.h, ratio)}</text>
        </>
      )}
      {children}
    </svg>
  );
}

export function RegionPicker({ backend }: { backend: Backend }) {
  // Undefined while the core is asked; null in region mode.
  const [windows, setWindows] = useState<CssWindow[] | null | undefined>(undefined);
  const [start, setStart] = useState<Point | null>(null);
  const [box, setBox] = useState<Box | null>(null);
  const [pointer, setPointer] = useState<Point | null>(null);
  const size = useWindowSize();
  const pick = useMemo(() => firstOnly((rect: Box | null) => void backend.recordRegionPicked(rect ? { ...rect } : null).catch(() => undefined)), [backend]);
  const cancel = useMemo(() => () => pick(null), [pick]);
  useEscape(cancel);

  useEffect(() => {
    let live = true;
    backend.recordWindows().then((answer) => live && setWindows(readCssWindows(answer)), () => live && setWindows(null));
    const stop = backend.onRecordPointer((at) => setPointer(at && typeof at.x === 'number' && typeof at.y === 'number' ? at : null));
    return () => {
      live = false;
      void stop.then((s) => s(), () => undefined);
    };
  }, [backend]);

  const hovered = windows && pointer ? windowUnder(windows, pointer, size) : null;
  const here = (e: ReactPointerEvent) => ({ x: e.clientX, y: e.clientY });

  const down = (e: ReactPointerEvent) => {
    if (e.button === 2) return cancel();
    if (e.button !== 0 || windows === undefined) return;
    if (windows) {
      const under = windowUnder(windows, here(e), size);
      if (under) pick(under.rect);
      return;
    }
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setStart(here(e));
    setBox(null);
  };
  const move = (e: ReactPointerEvent) => {
    if (windows) setPointer(here(e));
    else if (start) setBox(boxBetween(start, here(e)));
  };
  const up = (e: ReactPointerEvent) => {
    if (!start) return;
    const chosen = boxBetween(start, here(e));
    setStart(null);
    if (pickable(chosen)) pick(chosen);
    else setBox(null);
  };

  const windowMode = Array.isArray(windows);
  return (
    <div data-view="RegionPicker" className={`lv-rec-picker${windowMode ? ' lv-rec-picker-windows' : ''}`} onPointerDown={down} onPointerMove={move} onPointerUp={up}
      onContextMenu={(e) => e.preventDefault()}>
      <Veil box={windowMode ? hovered?.rect ?? null : box} size={size} />
      {hovered && (
        <span className="lv-rec-window-title" style={{ left: hovered.rect.x + hovered.rect.w / 2, top: hovered.rect.y + hovered.rect.h / 2 }}>{hovered.title}</span>
      )}
      {windows !== undefined && (
        <p className="lv-rec-hint">{windowMode ? t('Click a window to record it. Esc cancels.') : t('Drag to choose the area to record. Esc cancels.')}</p>
      )}
    </div>
  );
}

export function ScreenPicker({ backend, screenIndex }: { backend: Backend; screenIndex: number }) {
  const [hover, setHover] = useState(false);
  const answer = useMemo(() => firstOnly((chosen: boolean) => void backend.recordScreenPicked(chosen).catch(() => undefined)), [backend]);
  const cancel = useMemo(() => () => answer(false), [answer]);
  useEscape(cancel);
  useEffect(() => {
    const stop = backend.onRecordHover((screen) => setHover(screen === screenIndex));
    return () => void stop.then((s) => s(), () => undefined);
  }, [backend, screenIndex]);
  const ratio = window.devicePixelRatio || 1;
  return (
    <div data-view="ScreenPicker" className={`lv-rec-picker lv-rec-screen-picker${hover ? ' lv-rec-screen-hover' : ''}`} data-screen-index={screenIndex}
      onPointerDown={(e) => e.button === 2 && cancel()} onPointerUp={(e) => e.button === 0 && answer(true)} onContextMenu={(e) => e.preventDefault()}>
      <div className="lv-rec-screen-card">
        <span className="lv-rec-dot" aria-hidden="true" />
        <strong>{t('Screen {n}', { n: screenIndex + 1 })}</strong>
        <span>{deviceSizeText(window.screen.width, window.screen.height, ratio)}</span>
        <p>{t('Click to record this screen. Esc cancels.')}</p>
      </div>
    </div>
  );
}

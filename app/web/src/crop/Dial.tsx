// The straighten and perspective dial: a scale of degree ticks that slides under a fixed centre mark.
// Dragging moves the scale, the wheel and the arrow keys step it, 0 and a double click bring it home.
// It reports raw values; the crop tool rounds, clamps and ignores what does not change.

import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { t } from '../i18n';
import { CORRECTION_LIMIT, degreesText } from './corrections';

const WIDTH = 260;
const HEIGHT = 34;
const TICK_GAP = 7;
const WHEEL_STEP = 14;
const DEGREES = Array.from({ length: 2 * CORRECTION_LIMIT + 1 }, (_, i) => i - CORRECTION_LIMIT);

const tickLength = (d: number) => (d === 0 ? 16 : d % 5 === 0 ? 11 : 6);

export function Dial({ label, value, onChange }: { label: string; value: number; onChange: (value: number) => void }) {
  const scale = useRef<HTMLDivElement>(null);
  const press = useRef<{ x: number; value: number } | null>(null);
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };

  // A wheel listener that may keep the page from scrolling must not be passive, which React's is.
  useEffect(() => {
    const element = scale.current!;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const delta = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
      latest.current.onChange(latest.current.value + delta / WHEEL_STEP);
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    press.current = { x: e.clientX, value };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    if (press.current) onChange(press.current.value - (e.clientX - press.current.x) / TICK_GAP);
  };
  const onPointerEnd = () => {
    press.current = null;
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.shiftKey ? 1 : 0.1;
    const by: Record<string, number> = { ArrowLeft: -step, ArrowDown: -step, ArrowRight: step, ArrowUp: step };
    if (e.key in by) onChange(value + by[e.key]);
    else if (e.key === '0') onChange(0);
    else return;
    e.preventDefault();
  };

  const centre = WIDTH / 2;
  return (
    <div className="lv-dial">
      <span className="lv-dial-reading">{t(label)} <output>{degreesText(value)}</output></span>
      <div ref={scale} className="lv-dial-scale" role="slider" tabIndex={0} aria-label={t(label)}
        aria-valuemin={-CORRECTION_LIMIT} aria-valuemax={CORRECTION_LIMIT} aria-valuenow={value} aria-valuetext={degreesText(value)}
        title={t('Drag to adjust (double-click: 0)')}
        onPointerDown={onPointerDown} onPointerMove={onPointerMove} onPointerUp={onPointerEnd} onPointerCancel={onPointerEnd}
        onDoubleClick={() => onChange(0)} onKeyDown={onKeyDown}>
        <svg width={WIDTH} height={HEIGHT} aria-hidden="true">
          {DEGREES.map((d) => {
            const x = centre + (d - value) * TICK_GAP;
            if (x < 0 || x > WIDTH) return null;
            const length = tickLength(d);
            return <line key={d} className="lv-dial-tick" x1={x} x2={x} y1={HEIGHT - length} y2={HEIGHT}
              opacity={Math.max(0.15, 1 - Math.abs(x - centre) / centre)} />;
          })}
          <line className="lv-dial-centre" x1={centre} x2={centre} y1={8} y2={HEIGHT} />
          <path className="lv-dial-caret" d={`M${centre - 5} 0h10l-5 6z`} />
        </svg>
      </div>
    </div>
  );
}

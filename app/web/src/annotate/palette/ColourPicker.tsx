// The custom colour picker: a saturation and brightness square, a hue bar, a hex field, the eyedropper
// and the recent custom colours. A committed colour joins the custom colours and is applied.

import { useState, type KeyboardEvent, type PointerEvent } from 'react';
import { t } from '../../i18n';
import { customColours, rememberCustomColour } from '../../colours/customColours';
import type { Color } from '../geometry/types';
import { colorOfHex, colorOfHsv, hexOf, hsvOfColor, MAX_HUE, parseHex, startHsv, stepHsv, type Hsv } from './colourModel';

const COMMIT_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End']);
const unit = (x: number) => Math.min(1, Math.max(0, x));

export function ColourPicker({ colour, onApply, onClose, onPickFromImage }: {
  colour: Color | null;
  onApply: (colour: Color) => void;
  onClose: () => void;
  onPickFromImage: () => void;
}) {
  const [hsv, setHsv] = useState<Hsv>(() => startHsv(colour));
  const hex = hexOf(colorOfHsv(hsv));
  const [field, setField] = useState<string | null>(null);
  const [recent, setRecent] = useState(customColours);

  const commit = (chosen: string) => {
    rememberCustomColour(chosen);
    setRecent(customColours());
    onApply(colorOfHex(chosen));
  };

  const dragTo = (e: PointerEvent<HTMLElement>, target: 'square' | 'hue') => {
    if (e.buttons === 0 && e.type !== 'pointerdown') return;
    const r = e.currentTarget.getBoundingClientRect();
    const x = unit((e.clientX - r.left) / (r.width || 1));
    const y = unit((e.clientY - r.top) / (r.height || 1));
    setField(null);
    setHsv((now) => (target === 'square' ? { ...now, s: x, v: 1 - y } : { ...now, h: Math.min(MAX_HUE, x * 360) }));
  };
  const pointerProps = (target: 'square' | 'hue') => ({
    onPointerDown: (e: PointerEvent<HTMLElement>) => {
      e.currentTarget.setPointerCapture?.(e.pointerId);
      dragTo(e, target);
    },
    onPointerMove: (e: PointerEvent<HTMLElement>) => dragTo(e, target),
    onPointerUp: () => commit(hex),
  });
  const keyProps = (target: 'square' | 'hue') => ({
    onKeyDown: (e: KeyboardEvent) => {
      const next = stepHsv(hsv, target, e.key, e.shiftKey);
      if (!next) return;
      e.preventDefault();
      setField(null);
      setHsv(next);
    },
    onKeyUp: (e: KeyboardEvent) => COMMIT_KEYS.has(e.key) && commit(hex),
  });

  const typed = field ?? hex;
  const valid = parseHex(typed) !== null;
  return (
    <div className="lv-colour-picker">
      <div className="lv-sv" role="slider" tabIndex={0} aria-label={t('Saturation and brightness')}
        aria-valuetext={`${Math.round(hsv.s * 100)} %, ${Math.round(hsv.v * 100)} %`}
        style={{ backgroundColor: hexOf(colorOfHsv({ h: hsv.h, s: 1, v: 1 })) }} {...pointerProps('square')} {...keyProps('square')}>
        <span className="lv-sv-knob" style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%` }} />
      </div>
      <div className="lv-hue" role="slider" tabIndex={0} aria-label={t('Hue')} aria-valuemin={0} aria-valuemax={MAX_HUE}
        aria-valuenow={Math.round(hsv.h * 10) / 10} {...pointerProps('hue')} {...keyProps('hue')}>
        <span className="lv-hue-knob" style={{ left: `${(hsv.h / 360) * 100}%` }} />
      </div>
      <div className="lv-colour-row">
        <span className="lv-colour-preview" style={{ background: hex }} />
        <input aria-label={t('Hex')} maxLength={7} value={typed} aria-invalid={!valid} spellCheck={false}
          onChange={(e) => {
            setField(e.target.value);
            const parsed = parseHex(e.target.value);
            if (parsed) setHsv((now) => hsvOfColor(colorOfHex(parsed), now.h));
          }}
          onKeyDown={(e) => {
            const parsed = parseHex(typed);
            if (e.key !== 'Enter' || !parsed) return;
            e.preventDefault();
            commit(parsed);
            onClose();
          }} />
        <button type="button" title={t('Pick a colour from the image')} aria-label={t('Pick a colour from the image')} onClick={onPickFromImage}>
          ⌖
        </button>
      </div>
      {recent.length > 0 && (
        <div className="lv-recent-colours" role="group" aria-label={t('Recent colours')}>
          {recent.map((c) => (
            <button key={c} type="button" className="lv-swatch" style={{ background: c }} aria-label={c} title={c}
              onClick={() => {
                commit(c);
                onClose();
              }} />
          ))}
        </div>
      )}
    </div>
  );
}

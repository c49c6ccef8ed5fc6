// The view switches on the stage: the "Advanced" switch that ends the image-command band, and in
// advanced mode the two hint check boxes on the stage background.

import { useEffect, useEffectEvent, useRef, useState, useSyncExternalStore, type RefObject } from 'react';
import { t } from '../i18n';
import { advancedMode, showLabels, showShortcuts, type Switch } from '../documents/advancedMode';
import './settings.css';
import { tKey } from '../i18n/tKey';

const useSwitch = (store: Switch): boolean => useSyncExternalStore(store.subscribe, store.get);

export function AdvancedSwitch() {
  const on = useSwitch(advancedMode);
  return (
    <button className="lv-advanced-switch" role="switch" aria-checked={on} aria-label={t('Advanced image tools')}
      title={t(on ? 'Hide advanced tools and panels' : 'Show advanced tools and panels')} onClick={() => advancedMode.set(!on)}>
      {t('Advanced')}
    </button>
  );
}

const HINTS = [
  { id: 'keys', store: showShortcuts, label: tKey('Show shortcuts'), tooltip: tKey('Show keyboard shortcuts on buttons, in tooltips and beside the image') },
  { id: 'labels', store: showLabels, label: tKey('Show labels'), tooltip: tKey('Show text labels on buttons') },
] as const;

const contains = (box: DOMRect, e: PointerEvent) => e.clientX >= box.left && e.clientX < box.right && e.clientY >= box.top && e.clientY < box.bottom;

// The check boxes lie under the picture: the pointer never reaches them itself. A primary press on
// the stage that misses the picture but falls on one clicks it, and nothing under it sees the press.
export function StageSwitches({ stage, onPicture }: {
  stage: RefObject<HTMLElement | null>;
  // Whether a point of the window falls on the shown picture.
  onPicture: (clientX: number, clientY: number) => boolean;
}) {
  const advanced = useSwitch(advancedMode);
  const keys = useSwitch(showShortcuts);
  const labels = useSwitch(showLabels);
  const box = useRef<HTMLDivElement>(null);
  const [hovered, setHovered] = useState<string | null>(null);

  const under = useEffectEvent((e: PointerEvent): HTMLLabelElement | null => {
    if (onPicture(e.clientX, e.clientY)) return null;
    const found = Array.from(box.current?.querySelectorAll('label') ?? []).find((label) => contains(label.getBoundingClientRect(), e));
    return found ?? null;
  });

  useEffect(() => {
    const element = stage.current;
    if (!advanced || !element) return;
    const press = (e: PointerEvent) => {
      const label = e.button === 0 ? under(e) : null;
      if (!label) return;
      e.preventDefault();
      e.stopPropagation();
      label.querySelector('input')?.click();
    };
    const move = (e: PointerEvent) => setHovered(under(e)?.dataset.switch ?? null);
    const leave = () => setHovered(null);
    element.addEventListener('pointerdown', press, true);
    element.addEventListener('pointermove', move, true);
    element.addEventListener('pointerleave', leave);
    return () => {
      element.removeEventListener('pointerdown', press, true);
      element.removeEventListener('pointermove', move, true);
      element.removeEventListener('pointerleave', leave);
    };
  }, [advanced, stage]);

  if (!advanced) return null;
  const checked = { keys, labels };
  return (
    <div ref={box} className="lv-stage-switches">
      {HINTS.map(({ id, store, label, tooltip }) => (
        <label key={id} data-switch={id} data-hovered={hovered === id ? 'true' : undefined} title={t(tooltip)}>
          <input type="checkbox" checked={checked[id]} onChange={(e) => store.set(e.target.checked)} />
          {t(label)}
        </label>
      ))}
    </div>
  );
}

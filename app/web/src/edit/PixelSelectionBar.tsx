// The floating bar of the selected pixels: copy, cut, delete, lift into a layer, and the filters that
// apply to the selection alone. Presses on it stay off the viewer.

import { useLayoutEffect, useRef, useState } from 'react';
import { t } from '../i18n';
import { toScreen, type View, type Viewport } from '../viewer/viewMath';
import { Popover } from '../annotate/palette/Popover';
import { barPlacement } from './barPlacement';
import { BarButton } from './BarButton';
import { ADJUST_PRESETS } from './operations';
import {
  clearPixels, copyPixels, cutPixels, filterPixels, fixRedEyeInSelection, liftPixels, pixelateSelection, removeBackgroundInSelection, type PixelContext,
} from './pixelActions';
import './edit.css';
import { tKey } from '../i18n/tKey';

export function PixelSelectionBar({ pixels, view, viewport }: { pixels: PixelContext; view: View; viewport: Viewport }) {
  const rect = pixels.annotator.pixelSelection;
  const bar = useRef<HTMLDivElement>(null);
  const filters = useRef<HTMLButtonElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [menu, setMenu] = useState(false);
  const shown = rect !== null;
  // Measured once it shows: the bar's own size decides where it fits.
  useLayoutEffect(() => {
    const box = bar.current;
    if (box && (box.offsetWidth !== size.width || box.offsetHeight !== size.height)) setSize({ width: box.offsetWidth, height: box.offsetHeight });
  }, [shown, size.width, size.height]);
  if (!rect) return null;
  const a = toScreen(view, viewport, rect);
  const place = barPlacement({ x: a.x, y: a.y, width: rect.width * view.scale, height: rect.height * view.scale }, size, viewport);
  const busy = pixels.tools.running;
  const reason = (id: string) => pixels.tools.disabledReason(id);
  const item = (label: string, run: () => unknown, disabled: string | null = null) => (
    <button key={label} type="button" role="menuitem" data-item disabled={disabled !== null || busy} title={disabled === null ? undefined : t(disabled)}
      onClick={() => {
        setMenu(false);
        void run();
      }}>
      {t(label)}
    </button>
  );
  return (
    <div ref={bar} className="lv-pixel-bar lv-option-bar" role="toolbar" aria-label={t('Selected pixels')} style={{ left: place.x, top: place.y }}
      onPointerDown={(e) => e.stopPropagation()}>
      <strong>{t('Selected pixels')}</strong>
      <BarButton disabled={busy} title={`${t('Copy')} (⌘C)`} onClick={() => void copyPixels(pixels)}>{t('Copy')}</BarButton>
      <BarButton disabled={busy} title={`${t('Cut')} (⌘X)`} onClick={() => void cutPixels(pixels)}>{t('Cut')}</BarButton>
      <BarButton disabled={busy} title={`${t('Delete')} (⌫)`} onClick={() => void clearPixels(pixels)}>{t('Delete')}</BarButton>
      <BarButton disabled={busy} onClick={() => void liftPixels(pixels)}>{t('Move as layer')}</BarButton>
      <span className="lv-pixel-filters">
        <button ref={filters} type="button" aria-haspopup="menu" aria-expanded={menu} disabled={busy} onClick={() => setMenu(!menu)}>{t('Filters')}</button>
        {menu && (
          <Popover anchor={filters} label={t('Filters')} onClose={() => setMenu(false)}>
            {ADJUST_PRESETS.map((preset) => item(preset.label, () => filterPixels(pixels, preset)))}
            {item(tKey('Pixelate'), () => pixelateSelection(pixels))}
            {item(tKey('Remove background'), () => removeBackgroundInSelection(pixels), reason('removeBackground'))}
            {item(tKey('Fix red eyes'), () => fixRedEyeInSelection(pixels), reason('redEye'))}
          </Popover>
        )}
      </span>
    </div>
  );
}

// "Advanced image tools": the image commands as buttons above the stage, the upscales in one menu. Their
// short labels show while text labels are on and the band has room for them; a disabled button's
// tooltip is its reason.

import { useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import {
  Eraser, Expand, Eye, FlipHorizontal2, FlipVertical2, Maximize2, RotateCcw, RotateCw, RotateCcwSquare, Scaling, ScanLine, SlidersHorizontal,
} from 'lucide-react';
import { Popover } from '../annotate/palette/Popover';
import type { Command } from '../commands/registry';
import { shortcutText } from '../commands/shortcutText';
import { showLabels } from '../documents/advancedMode';
import { t } from '../i18n';
import './edit.css';
import { tKey } from '../i18n/tKey';

const SHORT: Readonly<Record<string, string>> = {
  removeBackground: tKey('Remove BG'), redEye: tKey('Fix eyes'), extend: tKey('Extend'), rotateAngle: tKey('Rotate…'), adjust: tKey('Adjust…'),
};
const ICONS: Readonly<Record<string, ReactNode>> = {
  removeBackground: <Eraser size={16} />, extend: <Expand size={16} />, straighten: <ScanLine size={16} />,
  redEye: <Eye size={16} />, rotateLeft: <RotateCcw size={16} />, rotateRight: <RotateCw size={16} />,
  flipHorizontal: <FlipHorizontal2 size={16} />, flipVertical: <FlipVertical2 size={16} />, rotateAngle: <RotateCcwSquare size={16} />,
  resize: <Scaling size={16} />, adjust: <SlidersHorizontal size={16} />,
};
const ICON_ONLY: ReadonlySet<string> = new Set(['rotateLeft', 'rotateRight', 'flipHorizontal', 'flipVertical']);
const LEFT_OUT: ReadonlySet<string> = new Set(['replace', 'crop', 'upscale2', 'upscale4']);

const idOf = (c: Command) => c.id.slice('image.'.length);
const tooltip = (c: Command) => (c.disabled !== null ? t(c.disabled) : c.shortcut ? `${t(c.title)} (${shortcutText(c.shortcut)})` : t(c.title));

export function ImageCommandBand({ commands }: { commands: readonly Command[] }) {
  const images = commands.filter((c) => c.group === 'Image');
  const band = useRef<HTMLDivElement>(null);
  const upscale = useRef<HTMLButtonElement>(null);
  const [menu, setMenu] = useState(false);
  const labelsOn = useSyncExternalStore(showLabels.subscribe, showLabels.get);
  // The band's width that the labelled buttons needed when they last overflowed it.
  const [neededWidth, setNeededWidth] = useState<number | null>(null);
  const labelled = labelsOn && neededWidth === null;
  useLayoutEffect(() => {
    const box = band.current;
    if (!box) return;
    const check = () => {
      if (labelled && box.scrollWidth > box.clientWidth) setNeededWidth(box.scrollWidth);
      else if (!labelled && neededWidth !== null && box.clientWidth >= neededWidth) setNeededWidth(null);
    };
    check();
    if (typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(check);
    watch.observe(box);
    return () => watch.disconnect();
  }, [labelled, neededWidth]);

  const ups = images.filter((c) => c.id === 'image.upscale2' || c.id === 'image.upscale4');
  const upsReason = ups.every((c) => c.disabled !== null) ? ups[0]?.disabled ?? null : null;
  const label = (c: Command) => SHORT[idOf(c)] ?? c.title.replace(/…$/, '');
  let separated = false;
  return (
    <div ref={band} className="lv-image-band" role="toolbar" aria-label={t('Advanced image tools')}>
      <span className="lv-pixel-filters">
        <button ref={upscale} type="button" aria-haspopup="menu" aria-expanded={menu} disabled={upsReason !== null}
          title={upsReason !== null ? t(upsReason) : t('Upscale')} onClick={() => setMenu(!menu)}>
          <Maximize2 size={16} />{labelled && <span>{t('Upscale')}</span>}
        </button>
        {menu && (
          <Popover anchor={upscale} label={t('Upscale')} onClose={() => setMenu(false)}>
            {ups.map((c) => (
              <button key={c.id} type="button" role="menuitem" data-item disabled={c.disabled !== null} title={tooltip(c)}
                onClick={() => {
                  setMenu(false);
                  c.run();
                }}>
                {t(c.title)}
              </button>
            ))}
          </Popover>
        )}
      </span>
      {images.filter((c) => !LEFT_OUT.has(idOf(c))).map((c) => {
        const id = idOf(c);
        const first = ICON_ONLY.has(id) && !separated;
        if (first) separated = true;
        return (
          <span key={c.id} className="lv-image-band-item">
            {first && <span className="lv-image-band-separator" role="separator" />}
            <button type="button" data-command={c.id} disabled={c.disabled !== null} title={tooltip(c)} aria-label={t(c.title)} onClick={() => c.run()}>
              {ICONS[id]}{labelled && !ICON_ONLY.has(id) && <span>{t(label(c))}</span>}
            </button>
          </span>
        );
      })}
    </div>
  );
}

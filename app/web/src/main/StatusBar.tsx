// The bar under the window: the zoom and its menu, the shown file's name, whether its picture was
// edited, the crop exports will take, its size, the drag tab, and the filmstrip and keyboard-shortcut buttons.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { t } from '../i18n';
import { DragTab, type DragTabProps } from './DragTab';

export type ZoomChoice = number | 'fit';
export const ZOOM_STEPS = [50, 100, 200, 400];
const ZOOM_CHOICES: ZoomChoice[] = ['fit', ...ZOOM_STEPS];

export interface StatusBarProps {
  // The page input of a PDF page.
  page?: ReactNode;
  // Percent of the picture's pixels per screen pixel; null without a document.
  zoom: number | null;
  fileName: string | null;
  // The picture is an edit's result, which undo can take back.
  edited: boolean;
  // The area exports are cropped to, in picture pixels.
  crop: { width: number; height: number } | null;
  dimensions: { width: number; height: number } | null;
  hasListing: boolean;
  filmstripShown: boolean;
  drag: DragTabProps;
  onZoom: (choice: ZoomChoice) => void;
  onToggleFilmstrip: () => void;
  onShortcuts: () => void;
  onClearCrop: () => void;
}

export function StatusBar(props: StatusBarProps) {
  const { zoom, fileName, edited, crop, dimensions, hasListing, filmstripShown, onToggleFilmstrip, onShortcuts } = props;
  return (
    <footer className="lv-statusbar">
      <ZoomMenu zoom={zoom} onZoom={props.onZoom} />
      <span className="lv-filename">
        {fileName ?? ''}
        {edited && <span className="lv-edited-dot" role="img" aria-label={t('Image edited')} title={t('Image edited (undoable)')} />}
      </span>
      {crop && (
        <span className="lv-crop-chip" title={t('Exports are cropped to this area')}>
          {t('Crop {w}×{h}', { w: Math.round(crop.width), h: Math.round(crop.height) })}
          <button aria-label={t('Clear crop')} onClick={props.onClearCrop}>✕</button>
        </span>
      )}
      {dimensions && <span className="lv-dimensions">{`${dimensions.width} × ${dimensions.height}`}</span>}
      {props.page}
      <DragTab {...props.drag} />
      <button aria-label={t('Toggle filmstrip')} title={t('Filmstrip')} disabled={!hasListing}
        aria-pressed={hasListing && filmstripShown} onClick={onToggleFilmstrip}>
        ▭
      </button>
      <button aria-label={t('Keyboard shortcuts')} title={t('Keyboard shortcuts')} onClick={onShortcuts}>?</button>
    </footer>
  );
}

function ZoomMenu({ zoom, onZoom }: { zoom: number | null; onZoom: (choice: ZoomChoice) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const pressOutside = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener('pointerdown', pressOutside);
    box.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    return () => window.removeEventListener('pointerdown', pressOutside);
  }, [open]);

  const choose = (choice: ZoomChoice) => {
    setOpen(false);
    onZoom(choice);
  };
  return (
    <div className="lv-zoom" ref={box}>
      <button ref={button} aria-label={t('Zoom')} aria-haspopup="menu" aria-expanded={open} disabled={zoom === null}
        onClick={() => setOpen(!open)}>
        {zoom === null ? '—' : `${zoom}%`}
      </button>
      {open && zoom !== null && (
        <div role="menu" aria-label={t('Zoom')} className="lv-menu"
          onKeyDown={(e) => {
            if (e.key !== 'Escape') return;
            e.stopPropagation();
            setOpen(false);
            button.current?.focus();
          }}>
          {ZOOM_CHOICES.map((choice) => (
            <button key={choice} role="menuitem" onClick={() => choose(choice)}>
              {choice === 'fit' ? t('Fit') : `${choice}%`}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// Two pictures side by side or stacked, each in a viewer without tools, their views kept together
// while sync is on (always in overlay).

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { ImageSummary } from '../backend/records';
import { t } from '../i18n';
import { isValidView, viewsAgree } from './compareSync';
import { isTextField } from './textField';
import { Viewer, type ViewerHandle, type ViewerProps } from './Viewer';
import type { PortableView } from './viewMath';
import type { WheelMode } from './wheel';
import './compare.css';

export interface ComparedPicture {
  doc: ImageSummary;
  name: string;
}

export interface CompareViewProps {
  left: ComparedPicture;
  right: ComparedPicture;
  backend: ViewerProps['backend'];
  wheelMode?: WheelMode;
  onSwap: () => void;
  onClose: () => void;
  // A band of the main window to hold the toolbar; the view's own top otherwise.
  toolbarHost?: HTMLElement | null;
}

type Mode = 'side' | 'overlay';
type Side = 'left' | 'right';

export function CompareView({ left, right, backend, wheelMode = 'auto', onSwap, onClose, toolbarHost }: CompareViewProps) {
  const [mode, setMode] = useState<Mode>('side');
  const [syncOn, setSyncOn] = useState(true);
  const [opacity, setOpacity] = useState(50);
  const [error, setError] = useState<string | null>(null);
  const panes = { left: useRef<ViewerHandle>(null), right: useRef<ViewerHandle>(null) };
  const copying = useRef(true);
  const overlay = mode === 'overlay';
  const synced = syncOn || overlay;

  const copy = (from: Side, view: PortableView) => {
    const other = panes[from === 'left' ? 'right' : 'left'].current;
    if (!other || !isValidView(view) || viewsAgree(other.getView(), view)) return;
    other.setView(view);
  };
  const changed = (from: Side) => (view: PortableView) => {
    if (synced && copying.current) copy(from, view);
  };
  // Both panes at once, without one copying its view over the other's.
  const both = (act: (pane: ViewerHandle) => void) => {
    copying.current = false;
    try {
      for (const pane of [panes.left.current, panes.right.current]) if (pane) act(pane);
    } finally {
      copying.current = true;
    }
  };

  const chooseMode = (next: Mode) => {
    if (next === 'overlay' && !overlay && panes.right.current) copy('right', panes.right.current.getView());
    setMode(next);
  };
  const toggleSync = () => {
    if (!syncOn && panes.left.current) copy('left', panes.left.current.getView());
    setSyncOn(!syncOn);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || isTextField(document.activeElement)) return;
      e.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const size = (doc: ImageSummary) => t('{width} × {height}', { width: String(doc.width), height: String(doc.height) });
  const pane = (side: Side, picture: ComparedPicture, label: ReactNode) => (
    <section
      className={`lv-compare-pane ${side}`}
      aria-label={t('{side} image: {name}', { side: t(side === 'left' ? 'Left' : 'Right'), name: picture.name })}
      style={overlay && side === 'right' ? { opacity: opacity / 100 } : undefined}
    >
      {label}
      <div className="lv-compare-stage">
        <Viewer ref={panes[side]} doc={picture.doc} backend={backend} wheelMode={wheelMode} onViewChange={changed(side)} onError={setError} />
      </div>
    </section>
  );
  const sideLabel = (picture: ComparedPicture) =>
    !overlay && (
      <div className="lv-compare-label">
        <span>{picture.name}</span>
        <span>{size(picture.doc)}</span>
      </div>
    );

  const toolbar = (
    <div className="lv-compare-toolbar" role="toolbar" aria-label={t('Compare tools')}>
      <div role="group" aria-label={t('Compare mode')}>
        <button type="button" aria-pressed={!overlay} title={t('Show the two pictures next to each other')} onClick={() => chooseMode('side')}>
          {t('Side by side')}
        </button>
        <button type="button" aria-pressed={overlay} title={t('Stack the two pictures and fade the top one')} onClick={() => chooseMode('overlay')}>
          {t('Overlay')}
        </button>
      </div>
      {!overlay && (
        <button type="button" role="menuitemcheckbox" aria-checked={syncOn} title={t('Keep zoom and position the same on both sides')} onClick={toggleSync}>
          {syncOn ? '✓ ' : ''}
          {t('Sync zoom and position')}
        </button>
      )}
      <button type="button" onClick={() => both((p) => p.fit())}>{t('Fit both')}</button>
      <button type="button" onClick={() => both((p) => p.actual())}>{t('100% both')}</button>
      <button type="button" title={t(overlay ? 'Swap top and bottom' : 'Swap left and right')} onClick={onSwap}>{t('Swap')}</button>
      <button type="button" title="Esc" onClick={onClose}>{t('Close')}</button>
      {error && <span role="alert">{error}</span>}
    </div>
  );

  return (
    <div className={`lv-compare${overlay ? ' overlay' : ''}`} aria-label={t('Compare images')} role="region">
      {toolbarHost ? createPortal(toolbar, toolbarHost) : toolbar}
      {overlay && (
        <div className="lv-compare-labels">
          <span>{left.name}</span>
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            value={opacity}
            aria-label={t('Top picture opacity')}
            onChange={(e) => setOpacity(Number(e.target.value))}
          />
          <span>{t('{n}%', { n: String(opacity) })}</span>
          <span>{right.name}</span>
        </div>
      )}
      <div className="lv-compare-panes">
        {pane('left', left, sideLabel(left))}
        {pane('right', right, sideLabel(right))}
      </div>
    </div>
  );
}

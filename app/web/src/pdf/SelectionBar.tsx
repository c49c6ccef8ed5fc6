// The bar after a selection of page text: copy it, and, where the window offers them, retype its
// line or put a link over it. It stays away while the selection is being dragged.

import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import { t } from '../i18n';
import { shortcutText } from '../commands/shortcutText';
import type { View, Viewport } from '../viewer/viewMath';
import { copyPlainText, layerSelection } from './pageTextSelection';
import { selectionBarPlace } from './selectionBarPlace';

export interface SelectionActions {
  onEditText?: () => void;
  onAddLink?: () => void;
  onCopyFailed: (caught: unknown) => void;
}

interface Shown {
  text: string;
  left: number;
  top: number;
}

export function SelectionBar({ layer, active, view, viewport, actions }: {
  layer: RefObject<HTMLDivElement | null>; active: boolean; view: View; viewport: Viewport; actions: SelectionActions;
}) {
  const [selecting, setSelecting] = useState(false);
  // Bumped by every change of the selection: the bar is placed again.
  const [generation, setGeneration] = useState(0);
  // The text last copied, shown as "Copied" while it is still what is selected.
  const [copied, setCopied] = useState<string | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const canLink = actions.onAddLink !== undefined;

  useEffect(() => {
    const element = layer.current;
    if (!element) return;
    const changed = () => setGeneration((n) => n + 1);
    const start = (event: PointerEvent) => {
      if (event.button === 0) setSelecting(true);
    };
    const end = () => setSelecting(false);
    element.addEventListener('pointerdown', start);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
    document.addEventListener('selectionchange', changed);
    return () => {
      element.removeEventListener('pointerdown', start);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
      document.removeEventListener('selectionchange', changed);
    };
  }, [layer]);

  // A drag past the page's last text keeps the selection at its end: the end element covers the layer.
  useEffect(() => {
    layer.current?.classList.toggle('selecting', selecting);
  }, [layer, selecting]);

  useLayoutEffect(() => {
    const element = layer.current;
    const host = element?.parentElement;
    const selection = element && active && !selecting ? layerSelection(element) : null;
    if (!host || !selection) {
      setShown(null);
      setCopied(null);
      return;
    }
    const place = selectionBarPlace(selection.end, host.getBoundingClientRect(), canLink);
    setShown({ text: selection.text, ...place });
  }, [layer, active, selecting, generation, view, viewport, canLink]);

  if (!shown) return null;
  const copy = () => {
    const { text } = shown;
    copyPlainText(text).then(() => setCopied(text), actions.onCopyFailed);
  };
  return (
    <div className="lv-pdf-selection-bar lv-option-bar" role="toolbar" aria-label={t('Selected text')} style={{ left: shown.left, top: shown.top }}
      // A press on the bar must not end the selection it acts on, nor reach the stage under it.
      onPointerDown={(e) => e.stopPropagation()} onMouseDown={(e) => e.preventDefault()}>
      {actions.onEditText && (
        <button type="button" onClick={actions.onEditText}>{t('Edit text')} <kbd>↩</kbd></button>
      )}
      {actions.onAddLink && <button type="button" onClick={actions.onAddLink}>{t('Add link…')}</button>}
      <button type="button" onClick={copy}>
        {copied === shown.text ? t('Copied') : t('Copy text')} <kbd>{shortcutText('⌘C')}</kbd>
      </button>
    </div>
  );
}

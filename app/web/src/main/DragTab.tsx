// The status bar's tab that carries the shown picture out of the window: dragged a few points it hands
// a prepared file to the desktop's drag, clicked it opens the export. The press-then-travel rule is
// the title bar's.

import { useRef } from 'react';
import { shortcutText } from '../commands/shortcutText';
import { t } from '../i18n';
import { TitleBarDrag } from './titleBarDrag';

export interface DragTabProps {
  // What a drag would carry ("PNG", "PDF", "MP4"…); null without a document.
  label: string | null;
  // The picture can be prepared now (not busy, no text being edited).
  canDrag: boolean;
  onDrag: () => void;
  onExport: () => void;
}

export function DragTab({ label, canDrag, onDrag, onExport }: DragTabProps) {
  // Set by the drag the current press started: the click that ends that press is not an export.
  const dragged = useRef(false);
  const onDragRef = useRef(onDrag);
  onDragRef.current = onDrag;
  const gesture = useRef<TitleBarDrag | null>(null);
  gesture.current ??= new TitleBarDrag(() => {
    dragged.current = true;
    onDragRef.current();
  });

  const tooltip = label !== null && canDrag
    ? t('Drag into another app ({format}), or click to export', { format: label })
    : `${t('Export…')} (${shortcutText('⇧⌘S')})`;
  return (
    <button className="lv-dragtab" disabled={label === null} title={tooltip}
      aria-label={t('Drag the image out as {label}, or click to export', { label: label ?? '' })}
      onPointerDown={(e) => {
        dragged.current = false;
        if (gesture.current!.press(e.button, e.clientX, e.clientY, canDrag)) e.currentTarget.setPointerCapture?.(e.pointerId);
      }}
      onPointerMove={(e) => gesture.current!.move(e.clientX, e.clientY, (e.buttons & 1) === 1)}
      onPointerUp={() => gesture.current!.release()}
      onClick={() => {
        if (dragged.current) dragged.current = false;
        else onExport();
      }}>
      {label ?? '—'}
    </button>
  );
}

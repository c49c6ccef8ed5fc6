// The frame every sheet of the capture layer shares: modal over a backdrop, the keyboard kept inside,
// Escape and a click beside it closing it (unless it must stay), and the focus given back on close.

import { useEffect, useId, useRef, type ReactNode } from 'react';
import { t } from '../i18n';
import { trapKey } from '../main/ConfirmDialog';
import './capture.css';

export function CaptureSheet({ title, label, className, closable = true, onClose, children }: {
  title: string;
  // The sheet's name for assistive technology, when it is not its title.
  label?: string;
  className: string;
  closable?: boolean;
  onClose: () => void;
  children: ReactNode;
}) {
  const sheet = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const close = () => closable && onClose();

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = sheet.current?.querySelector<HTMLElement>('[data-autofocus]') ?? sheet.current?.querySelector<HTMLElement>('button, input');
    first?.focus();
    return () => before?.focus?.();
  }, []);

  return (
    <div className="lv-backdrop" onPointerDown={(e) => e.target === e.currentTarget && close()}>
      <div ref={sheet} className={`lv-sheet lv-capture-sheet ${className}`} role="dialog" aria-modal="true"
        {...(label ? { 'aria-label': t(label) } : { 'aria-labelledby': titleId })}
        onKeyDown={(e) => trapKey(e, sheet.current!, close)}>
        <h2 id={titleId}>{t(title)}</h2>
        {children}
      </div>
    </div>
  );
}

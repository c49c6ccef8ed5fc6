// The frame of the window's modal sheets and cards: a backdrop that closes it on a click beside it, a
// dialog that keeps the keyboard inside (Escape closes it) and gives the focus back when it goes. A
// sheet that must stay (an install running) is not closable; one under another modal is inert.

import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { t } from '../i18n';
import { trapKey } from './ConfirmDialog';

export function Modal({ title, label, titleId, onClose, closable = true, inert = false, className, lead, closeButton = false, onKeys, children }: {
  // Shown as the heading, translated by the caller.
  title: string;
  // The dialog's name for assistive technology when it is not its title, translated by the caller.
  label?: string;
  titleId?: string;
  onClose: () => void;
  closable?: boolean;
  inert?: boolean;
  className?: string;
  // Drawn above the title (the About card's icon).
  lead?: ReactNode;
  // A × in the corner, for sheets with no button of their own that closes them.
  closeButton?: boolean;
  // Sees each key before the sheet's own handling: a sheet that holds back combinations does it here.
  onKeys?: (e: KeyboardEvent) => void;
  children: ReactNode;
}) {
  const sheet = useRef<HTMLDivElement>(null);
  const ownId = useId();
  const headingId = titleId ?? ownId;
  const close = () => !inert && closable && onClose();
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = sheet.current?.querySelector<HTMLElement>('[data-autofocus]') ?? sheet.current?.querySelector<HTMLElement>('textarea, input, button');
    first?.focus();
    return () => before?.focus?.();
  }, []);
  return (
    <div className="lv-backdrop" inert={inert} onPointerDown={(e) => e.target === e.currentTarget && close()}>
      <div ref={sheet} className={`lv-sheet ${className ?? ''}`} role="dialog" aria-modal="true"
        {...(label ? { 'aria-label': label } : { 'aria-labelledby': headingId })}
        onKeyDown={(e) => {
          if (inert) return;
          onKeys?.(e);
          trapKey(e, sheet.current!, close);
        }}>
        {lead}
        <h2 id={headingId}>{title}</h2>
        {closeButton && <button className="lv-sheet-close" aria-label={t('Close')} onClick={close}><X /></button>}
        {children}
      </div>
    </div>
  );
}

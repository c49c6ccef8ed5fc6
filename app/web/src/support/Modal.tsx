// The support flows' modal frame: a backdrop that closes on a click, a dialog that keeps the keyboard
// inside and gives the focus back when it goes. Inert while another modal stands over it.

import { useEffect, useRef, type ReactNode } from 'react';
import { trapKey } from '../main/ConfirmDialog';

export function Modal({ title, titleId, onClose, inert = false, className, lead, children }: {
  title: string;
  // Drawn above the title (the About card's icon).
  lead?: ReactNode;
  titleId: string;
  onClose: () => void;
  inert?: boolean;
  className?: string;
  children: ReactNode;
}) {
  const sheet = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = sheet.current?.querySelector<HTMLElement>('[data-autofocus]') ?? sheet.current?.querySelector<HTMLElement>('textarea, input, button');
    first?.focus();
    return () => before?.focus?.();
  }, []);
  return (
    <div className="lv-backdrop" inert={inert} onPointerDown={(e) => !inert && e.target === e.currentTarget && onClose()}>
      <div ref={sheet} className={`lv-sheet ${className ?? ''}`} role="dialog" aria-modal="true" aria-labelledby={titleId}
        onKeyDown={(e) => !inert && trapKey(e, sheet.current!, onClose)}>
        {lead}
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

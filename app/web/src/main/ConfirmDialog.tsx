// The first queued confirmation, as a modal sheet that keeps the keyboard inside while it is open and
// gives focus back to where it was when it closes.

import { useEffect, useRef, type KeyboardEvent } from 'react';
import { t } from '../i18n';
import { cancelIdOf, focusIdOf, type Confirmation } from './dialogs';

const FOCUSABLE = 'input, select, textarea, button, a[href], [tabindex="0"]';

// The sheet's visible, enabled stops in tab order. An element taken out of the order (the other tabs
// of a tab list, the other choices of a radio group) is reached with the arrows, not with Tab.
function stops(sheet: HTMLElement): HTMLElement[] {
  return Array.from(sheet.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getAttribute('tabindex') !== '-1' && el.getClientRects().length > 0,
  );
}

// Tab and Shift+Tab wrap around inside the sheet; Escape chooses the cancel button.
export function trapKey(event: KeyboardEvent, sheet: HTMLElement, cancel: () => void): void {
  if (event.key === 'Escape') {
    event.preventDefault();
    cancel();
    return;
  }
  if (event.key !== 'Tab') return;
  const all = stops(sheet);
  if (all.length === 0) return;
  const at = all.indexOf(document.activeElement as HTMLElement);
  const next = event.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : (at + 1) % all.length;
  event.preventDefault();
  all[next].focus();
}

export function ConfirmDialog({ confirmation, answer }: { confirmation: Confirmation; answer: (id: string) => void }) {
  const sheet = useRef<HTMLDivElement>(null);
  const cancelId = cancelIdOf(confirmation);
  const { values } = confirmation;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const focusId = focusIdOf(confirmation);
    Array.from(sheet.current?.querySelectorAll('button') ?? []).find((b) => b.dataset.id === focusId)?.focus();
    return () => before?.focus?.();
  }, [confirmation]);

  return (
    <div className="lv-backdrop" onPointerDown={(e) => e.target === e.currentTarget && answer(cancelId)}>
      <div
        ref={sheet}
        className="lv-sheet"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="lv-confirm-title"
        onKeyDown={(e) => trapKey(e, sheet.current!, () => answer(cancelId))}
      >
        <h2 id="lv-confirm-title">{t(confirmation.title, values)}</h2>
        {confirmation.message && <p>{t(confirmation.message, values)}</p>}
        <div className="lv-sheet-buttons">
          {confirmation.buttons.map((b) => (
            <button key={b.id} data-id={b.id} className={b.kind ? `lv-${b.kind}` : undefined} onClick={() => answer(b.id)}>
              {t(b.label, values)}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

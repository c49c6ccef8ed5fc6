// A menu or popover of the palette and the option bars. It opens with the focus on its checked item
// (else the first), moves the focus with the arrow keys, Home and End, and closes on a press outside,
// on Escape (the focus going back to its button), on Tab, and when the focus leaves it.

import { useEffect, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { nextFocus } from './menuKeys';

const ITEMS = '[data-item]:not(:disabled)';
// The least room kept between a popover and the window's bottom edge.
const EDGE_PX = 8;

export function Popover({ anchor, label, role = 'menu', columns = 1, onClose, children }: {
  anchor: RefObject<HTMLElement | null>;
  label: string;
  role?: 'menu' | 'dialog';
  columns?: number;
  onClose: () => void;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);

  // Level with the button that opened it, or higher as far as the window's bottom edge needs; a
  // popover anchored on the palette itself stays at the palette's top.
  useLayoutEffect(() => {
    const popover = box.current!;
    const button = anchor.current;
    if (!button || button.offsetParent !== popover.offsetParent) return;
    const overflow = button.getBoundingClientRect().top + popover.offsetHeight + EDGE_PX - window.innerHeight;
    popover.style.top = `${Math.max(0, button.offsetTop - Math.max(0, overflow))}px`;
  }, [anchor]);

  useEffect(() => {
    const items = Array.from(box.current!.querySelectorAll<HTMLElement>(ITEMS));
    (items.find((i) => i.getAttribute('aria-checked') === 'true') ?? items[0] ?? box.current)?.focus();
    const outside = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!box.current?.contains(target) && !anchor.current?.contains(target)) onClose();
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [anchor, onClose]);

  return (
    <div ref={box} className="lv-popover" role={role} aria-label={label} tabIndex={-1}
      onBlur={(e) => {
        if (e.relatedTarget && !box.current?.contains(e.relatedTarget as Node)) onClose();
      }}
      onKeyDown={(e) => {
        // A control inside that used the key (a slider's arrows) keeps it.
        if (e.defaultPrevented) return;
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          onClose();
          anchor.current?.focus();
          return;
        }
        if (e.key === 'Tab') {
          onClose();
          return;
        }
        if ((e.target as HTMLElement).tagName === 'INPUT') return;
        const items = Array.from(box.current!.querySelectorAll<HTMLElement>(ITEMS));
        const next = nextFocus(items.indexOf(document.activeElement as HTMLElement), items.length, e.key, columns);
        if (next === null) return;
        e.preventDefault();
        items[next].focus();
      }}>
      {children}
    </div>
  );
}

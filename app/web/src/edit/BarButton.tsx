// A button of the edit bars: plain, primary (Apply) or a pressed choice.

import type { ReactNode } from 'react';

export function BarButton({ children, title, onClick, disabled = false, primary = false, pressed }: {
  children: ReactNode;
  title?: string;
  onClick: () => void;
  disabled?: boolean;
  primary?: boolean;
  pressed?: boolean;
}) {
  return (
    <button type="button" className={primary ? 'lv-primary' : undefined} title={title} disabled={disabled} aria-pressed={pressed}
      onClick={onClick}>
      {children}
    </button>
  );
}

// The window losing the focus stores the unsaved work at once: another application may take over.

import { useEffect } from 'react';
import type { Recovery } from './recovery';

export function useSaveOnBlur(recovery: Recovery): void {
  useEffect(() => {
    const blurred = () => recovery.blurred();
    window.addEventListener('blur', blurred);
    return () => window.removeEventListener('blur', blurred);
  }, [recovery]);
}

// The window's capture layer, kept for the page's life: started once, redrawn on every change, and
// told the screen count again whenever the window gains focus (a screen may have come or gone).

import { useEffect, useReducer, useState } from 'react';
import type { Backend } from '../backend/client';
import { CaptureLayer, type CaptureWindow } from './captureLayer';

export function useCaptureLayer(backend: Backend, host: CaptureWindow): CaptureLayer {
  const [layer] = useState(() => new CaptureLayer(backend, host));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => layer.subscribe(redraw), [layer]);

  useEffect(() => {
    let stop: (() => void) | undefined;
    let live = true;
    layer.start().then((s) => (live ? (stop = s) : s()), () => undefined);
    const focused = () => void layer.countScreens();
    window.addEventListener('focus', focused);
    return () => {
      live = false;
      stop?.();
      window.removeEventListener('focus', focused);
    };
  }, [layer]);
  return layer;
}

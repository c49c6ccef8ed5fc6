// The window's support layer for a view: made once, started with the view, and a new render of the
// view whenever the layer changes. The window's seam is read afresh on every call, so the layer always
// sees the latest render.

import { useEffect, useReducer, useRef, useState } from 'react';
import { pageTiming, SupportLayer, type SupportCalls, type SupportWindow } from './supportLayer';

export function useSupport(calls: SupportCalls, window: SupportWindow): SupportLayer {
  const newest = useRef(window);
  useEffect(() => {
    newest.current = window;
  });
  const [layer] = useState(() => new SupportLayer(calls, {
    get notifications() {
      return newest.current.notifications;
    },
    showing: () => newest.current.showing(),
    showScreenshot: (summary) => newest.current.showScreenshot(summary),
    snapshot: () => newest.current.snapshot(),
    canCapture: () => newest.current.canCapture(),
    captureWindow: () => newest.current.captureWindow(),
    language: () => newest.current.language(),
  }, pageTiming()));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => layer.subscribe(redraw), [layer]);
  useEffect(() => layer.start(), [layer]);
  return layer;
}

// The recording state for a view: redrawn on every status and every 250 ms, so the time runs on.

import { useEffect, useReducer, useState } from 'react';
import { RecordingState, type RecordingCalls } from './recordingState';

const TICK_MS = 250;

export function useRecording(calls: RecordingCalls): RecordingState {
  const [state] = useState(() => new RecordingState(calls));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const unsubscribe = state.subscribe(redraw);
    let unlisten: (() => void) | undefined;
    let live = true;
    state.start().then((stop) => (live ? (unlisten = stop) : stop()), () => undefined);
    const tick = setInterval(redraw, TICK_MS);
    return () => {
      live = false;
      unsubscribe();
      unlisten?.();
      clearInterval(tick);
    };
  }, [state]);
  return state;
}

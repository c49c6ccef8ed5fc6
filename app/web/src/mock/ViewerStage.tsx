// The stand-in's viewer stage: one picture in the viewer, filling the window, for looking at the
// viewer and for the WebKit tests and benchmark, which reach it through `window.__lvViewer`.

import { useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary } from '../backend/records';
import type { Annotation } from '../annotate/geometry/types';
import { AnnotationLayer } from '../annotate/layer/AnnotationLayer';
import type { Adjustment } from '../viewer/adjust';
import { Viewer, type ViewerHandle } from '../viewer/Viewer';

declare global {
  interface Window {
    __lvViewer?: {
      handle: ViewerHandle;
      summary: ImageSummary;
      errors: string[];
      timings: StageTimings;
      setAdjust: (adjustment: Adjustment | null) => void;
      setAnnotations: (annotations: Annotation[]) => void;
    };
  }
}

// Page times (ms) of the open's answer and of the first frame that left nothing to fetch: the picture
// fully drawn at its level.
interface StageTimings {
  opened: number | null;
  fullView: number | null;
}

export default function ViewerStage({ backend, path }: { backend: Backend; path: string }) {
  const [summary, setSummary] = useState<ImageSummary | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [adjust, setAdjust] = useState<Adjustment | null>(null);
  const [annotations, setAnnotations] = useState<Annotation[]>([]);
  const handle = useRef<ViewerHandle>(null);
  const errors = useRef<string[]>([]);
  const timings = useRef<StageTimings>({ opened: null, fullView: null });

  useEffect(() => {
    let live = true;
    backend.openImage(path).then(
      (opened) => {
        timings.current.opened = performance.now();
        if (live) setSummary(opened);
      },
      (caught: unknown) => {
        const error = normaliseError(caught);
        if (live) setFailure(`${error.code}: ${error.message}`);
      },
    );
    return () => {
      live = false;
    };
  }, [backend, path]);

  useEffect(() => {
    // The setters render before they return, so a test's next look sees the new state however loaded the
    // machine: a plain state update renders when React's scheduler gets to it.
    if (summary && handle.current)
      window.__lvViewer = {
        handle: handle.current,
        summary,
        errors: errors.current,
        timings: timings.current,
        setAdjust: (adjustment) => flushSync(() => setAdjust(adjustment)),
        setAnnotations: (shown) => flushSync(() => setAnnotations(shown)),
      };
  }, [summary]);

  return (
    <div data-view="ViewerStage" style={{ position: 'fixed', inset: 0 }}>
      {failure && <p role="alert">{failure}</p>}
      <Viewer
        ref={handle}
        doc={summary}
        backend={backend}
        adjust={adjust}
        onZoom={() => {
          // Every frame calls this: the render statistics are asked for only until the first full view.
          if (timings.current.fullView !== null) return;
          const stats = handle.current?.renderStats();
          if (stats?.idle && stats.tilesLoaded > 0) timings.current.fullView = performance.now();
        }}
        onError={(message) => {
          errors.current.push(message);
          setFailure(`io: ${message}`);
        }}
      >
        {(view, viewport, layer) => <AnnotationLayer view={view} viewport={viewport} layer={layer} annotations={annotations} />}
      </Viewer>
    </div>
  );
}

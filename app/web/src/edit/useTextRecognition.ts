// The shown picture's recognised text as React sees it: read while the select tool is in hand on a
// still picture, its selection dropped with Escape.

import { useEffect, useReducer, useState } from 'react';
import { MOVING_FORMATS, type Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import { TextRecognition } from './textRecognition';

export function useTextRecognition(backend: Backend, annotator: Annotator, reportError: (caught: unknown) => void): TextRecognition {
  const [text] = useState(() => new TextRecognition(backend, annotator, reportError));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => text.subscribe(redraw), [text]);
  useEffect(() => text.attach(), [text]);
  const doc = annotator.displayDoc;
  const docId = typeof doc?.docId === 'number' && annotator.tool === 'select' && !MOVING_FORMATS.has(String(doc.format ?? '')) ? doc.docId : null;
  useEffect(() => text.show(docId), [text, docId]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && text.run) text.clear();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [text]);
  return text;
}

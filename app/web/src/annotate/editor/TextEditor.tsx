// The field in which a text annotation is typed, laid over the picture so that its letters stand where
// the annotation will draw them. An input method's Enter picks a candidate and must not commit, and
// WebKitGTK moves the focus away once more after the press that opened the field.

import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { t } from '../../i18n';
import type { View, Viewport } from '../../viewer/viewMath';
import { toScreen } from '../../viewer/viewMath';
import { annotationFont } from '../layer/measure';
import { cssColour, opaque } from '../layer/paint';
import { lineFont, lineTextStyle } from '../../pdf/lineFont';
import type { TextEdit } from './annotator';

// Enter this soon after a composition ended still belongs to it.
export const COMPOSITION_GRACE_MS = 120;
// A focus loss this soon after opening is the opening press itself.
export const FOCUS_GRACE_MS = 250;

const LINE_HEIGHT = 1.25;
const BASELINE = 0.8;

// Where the baseline lies inside a line box of the text's size, as a canvas measures the font.
function baselineOffset(fontOf: (size: number) => string, size: number): number {
  const context = document.createElement('canvas').getContext?.('2d');
  if (context) {
    context.font = fontOf(size);
    const m = context.measureText('x');
    const ascent = m.fontBoundingBoxAscent;
    const descent = m.fontBoundingBoxDescent;
    if (Number.isFinite(ascent) && Number.isFinite(descent) && ascent + descent > 0) {
      return (LINE_HEIGHT * size - (ascent + descent)) / 2 + ascent;
    }
  }
  return 0.97 * size;
}

interface TextEditorProps {
  edit: TextEdit;
  view: View;
  viewport: Viewport;
  widest: (content: string) => number;
  onCommit: (content: string, key: number) => void;
  onCancel: (key: number) => void;
}

export function TextEditor({ edit, view, viewport, widest, onCommit, onCancel }: TextEditorProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const [content, setContent] = useState(edit.content);
  const openedAt = useRef(0);
  const composing = useRef(false);
  const compositionEnded = useRef(-Infinity);
  const done = useRef(false);

  useLayoutEffect(() => {
    openedAt.current = performance.now();
    const element = field.current!;
    element.focus();
    const { start, end } = edit.selection ?? { start: element.value.length, end: element.value.length };
    element.setSelectionRange(start, end);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    field.current?.blur();
    if (commit) onCommit(content, edit.key);
    else onCancel(edit.key);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      finish(false);
      return;
    }
    if (e.key !== 'Enter' || e.shiftKey) return;
    const native = e.nativeEvent;
    if (native.isComposing || composing.current || native.keyCode === 229) return;
    if (performance.now() - compositionEnded.current < COMPOSITION_GRACE_MS) return;
    e.preventDefault();
    finish(true);
  };

  const onBlur = () => {
    if (done.current) return;
    if (performance.now() - openedAt.current < FOCUS_GRACE_MS) {
      setTimeout(() => field.current?.focus(), 0);
      return;
    }
    finish(true);
  };

  const scale = view.scale;
  const size = edit.size * scale;
  const { line } = edit;
  const fontOf = line ? (px: number) => lineFont(line, px) : annotationFont;
  const raise = (baselineOffset(fontOf, edit.size) - BASELINE * edit.size) * scale;
  const at = toScreen(view, viewport, edit.anchor);
  const lines = content.split('\n');
  const width = (Math.max(2 * edit.size, widest(content), line?.box.width ?? 0) + 0.3 * edit.size) * scale;
  // A retyped PDF line is typed on the page's paper, in the page's font and ink.
  const lineLook: CSSProperties = line
    ? { ...lineTextStyle(line, size), lineHeight: LINE_HEIGHT, background: opaque(line.paper), color: opaque(edit.color), WebkitTextStroke: undefined, textShadow: 'none' }
    : {};
  const style: CSSProperties = {
    position: 'absolute', left: at.x, top: at.y - raise, width, height: lines.length * LINE_HEIGHT * size,
    font: annotationFont(size), lineHeight: LINE_HEIGHT, padding: 0, margin: 0, border: 'none', resize: 'none', overflow: 'hidden',
    color: cssColour(edit.color), background: edit.background ? cssColour(edit.background) : 'transparent',
    WebkitTextStroke: edit.outline.a > 0 ? `${2 * 0.12 * size}px ${cssColour(edit.outline)}` : undefined,
    paintOrder: 'stroke fill', textShadow: `0 ${0.06 * size}px ${0.06 * size}px rgba(0,0,0,0.35)`,
    outline: `1px dashed var(--lv-accent, #0a84ff)`, outlineOffset: 4, whiteSpace: 'pre', pointerEvents: 'auto',
    transform: edit.rotation ? `rotate(${edit.rotation}deg)` : undefined, transformOrigin: `0 ${raise}px`,
    ...lineLook,
  };
  return (
    <textarea ref={field} className="lv-text-editor" aria-label={t('Annotation text')} spellCheck={false} rows={lines.length}
      value={content} style={style} onChange={(e) => setContent(e.target.value)} onKeyDown={onKeyDown} onBlur={onBlur}
      onCompositionStart={() => { composing.current = true; }}
      onCompositionEnd={() => { composing.current = false; compositionEnded.current = performance.now(); }} />
  );
}

// Drawing on the screen during a take: an annotation editor over the recorded area that takes the
// pointer only while the bar says so, with the blur of its redactions left to the core.

import { useEffect, useMemo, useReducer, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import { Annotator } from '../annotate/editor/annotator';
import { toolCursor } from '../annotate/editor/cursors';
import { PointerTool, type Modifiers } from '../annotate/editor/pointer';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { TextEditor } from '../annotate/editor/TextEditor';
import { textBox } from '../annotate/geometry/bounds';
import { AnnotationLayer, type LayerContext } from '../annotate/layer/AnnotationLayer';
import { pageMeasure } from '../annotate/layer/measure';
import { LIVE_TOOL_KEYS } from './liveTools';
import { applyLiveStyle, blurBoxes, livePicture, readLiveStyle, selectionForBar } from './liveDrawing';
import { BAR, CHROME, DRAW, sayHello, send } from './studio';
import { useRecording } from './useRecording';
import './record.css';
import { useWindowSize } from './useWindowSize';

export const CLEAR_FADE_MS = 250;

const noTiles = () => Promise.reject(new Error('no tiles'));

// The large pointer some recordings show, its tip at the given page point.
function BigPointer({ at }: { at: { x: number; y: number } }) {
  return (
    <svg className="lv-rec-big-pointer" width={66} height={96} viewBox="0 0 22 32" style={{ left: at.x, top: at.y }} aria-hidden="true">
      <path d="M1 1 L1 26 L7 20 L11 30 L15 28 L11 19 L19 19 Z" fill="#fff" stroke="#000" strokeWidth={1.4} strokeLinejoin="round" />
    </svg>
  );
}

export default function LiveDraw({ backend }: { backend: Backend }) {
  const size = useWindowSize();
  const picture = useMemo(() => livePicture(size.width, size.height), [size.width, size.height]);
  const [editor] = useState(() => {
    const annotator = new Annotator({ now: () => performance.now(), measure: pageMeasure(), fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
    return { annotator, pointer: new PointerTool(annotator, true) };
  });
  const { annotator, pointer } = editor;
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [drawing, setDrawing] = useState(false);
  const drawingRef = useRef(false);
  drawingRef.current = drawing;
  const [fading, setFading] = useState(false);
  const [blurLive, setBlurLive] = useState(false);
  const [hoverCursor, setHoverCursor] = useState<string | null>(null);
  const [bigPointer, setBigPointer] = useState<{ x: number; y: number } | null>(null);
  const recording = useRecording(backend);

  useEffect(() => annotator.subscribe(redraw), [annotator]);
  useEffect(() => {
    // A new size keeps what was drawn.
    annotator.restore(annotator.snapshot(), picture);
  }, [annotator, picture]);

  const turnOff = () => {
    setDrawing(false);
    pointer.cancel();
    annotator.select([]);
  };

  useEffect(() => {
    const stops: Promise<() => void>[] = [
      backend.listenHere('studio-style', (p) => {
        const live = readLiveStyle(p);
        if (live) applyLiveStyle(annotator, live);
      }),
      backend.listenHere<{ on?: unknown } | null>('studio-draw', (p) => (p?.on === true ? setDrawing(true) : turnOff())),
      backend.listenHere<{ cmd?: unknown } | null>('studio-cmd', (p) => {
        if (p?.cmd === 'undo') annotator.undo();
        else if (p?.cmd === 'redo') annotator.redo();
        else {
          setFading(true);
          setTimeout(() => {
            annotator.clear();
            setFading(false);
          }, CLEAR_FADE_MS);
        }
      }),
      backend.listenHere<{ x?: unknown; y?: unknown } | null>('studio-pointer', (p) => setBigPointer(
        p && Number.isFinite(p.x) && Number.isFinite(p.y) ? { x: p.x as number, y: p.y as number } : null)),
    ];
    const stopHello = sayHello(backend, DRAW);
    backend.studioBlur([]).then((available) => setBlurLive(available === true), () => setBlurLive(false));
    return () => {
      stopHello();
      stops.forEach((s) => void s.then((stop) => stop(), () => undefined));
    };
    // The listeners read the editor, which lives as long as the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [backend, annotator]);

  // The blur boxes follow the redactions, and go while a clear fades.
  const boxes = JSON.stringify(blurLive && !fading ? blurBoxes(annotator.annotations, annotator.draft) : []);
  useEffect(() => {
    if (blurLive) backend.studioBlur(JSON.parse(boxes)).catch(() => undefined);
  }, [backend, blurLive, boxes]);

  // The selection's chrome is drawn by the click-through overlay, which is not recorded.
  const selected = annotator.selected.filter((a) => a.id !== annotator.editor?.id);
  const chrome = JSON.stringify({ sel: selected, guides: [], marquee: annotator.marquee, marqueeShape: annotator.marqueeShape });
  useEffect(() => send(backend, CHROME, 'studio-chrome', JSON.parse(chrome)), [backend, chrome]);
  const forBar = JSON.stringify(selectionForBar(annotator.selected, annotator.unit));
  useEffect(() => send(backend, BAR, 'studio-selection', JSON.parse(forBar)), [backend, forBar]);

  useEffect(() => {
    if (!drawing) return;
    const key = (e: KeyboardEvent) => {
      if (annotator.editor) return;
      const mod = e.metaKey || e.ctrlKey;
      const k = e.key.toLowerCase();
      if (e.key === 'Escape') {
        turnOff();
        send(backend, BAR, 'studio-draw-off');
      } else if (mod && !e.altKey && k === 'z') {
        if (e.shiftKey) annotator.redo();
        else annotator.undo();
      } else if (!mod && !e.altKey && !e.repeat && (k === 'd' || Object.hasOwn(LIVE_TOOL_KEYS, k))) {
        send(backend, BAR, 'studio-key', { key: k, mod: false, shift: e.shiftKey, alt: false, fromOverlay: true });
      } else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawing, backend, annotator]);

  const at = (e: ReactPointerEvent): [{ x: number; y: number }, Modifiers] =>
    [{ x: e.clientX, y: e.clientY }, { scale: 1, shift: e.shiftKey, alt: e.altKey, mod: e.metaKey || e.ctrlKey }];
  const onText = (e: ReactPointerEvent) => e.target instanceof Element && e.target.closest('textarea, input, [contenteditable]') !== null;

  const view = { scale: 1, cx: size.width / 2, cy: size.height / 2 };
  const layer: LayerContext = { doc: picture, interacting: false, fetchTile: noTiles };
  // With live blur the core blurs behind the redactions: drawn solid they would hide it.
  const shown = blurLive ? annotator.annotations.filter((a) => a.kind !== 'redaction') : annotator.annotations;
  const draft = blurLive && annotator.draft?.kind === 'redaction' ? null : annotator.draft;
  const edit = annotator.editor;
  const cursor = hoverCursor ?? toolCursor(annotator.tool, annotator.style.color, annotator.nextStep) ?? 'default';

  return (
    <div data-view="LiveDraw" className={`lv-rec-live${drawing ? ' lv-rec-live-on' : ''}`} style={drawing ? { cursor } : undefined}
      onContextMenu={(e) => e.preventDefault()}
      onPointerDown={(e) => {
        if (!drawingRef.current || e.button !== 0 || onText(e)) return;
        e.currentTarget.setPointerCapture?.(e.pointerId);
        pointer.down(...at(e));
      }}
      onPointerMove={(e) => {
        if (!drawingRef.current) return;
        if (e.buttons & 1) pointer.move(...at(e));
        else setHoverCursor(pointer.hover(...at(e)));
      }}
      onPointerUp={(e) => drawingRef.current && pointer.up(...at(e))}
      onPointerCancel={() => void pointer.cancel()}
      onDoubleClick={(e) => drawingRef.current && pointer.doubleClick(...at(e as unknown as ReactPointerEvent))}>
      <div className="lv-rec-live-drawing" style={{ opacity: fading ? 0 : 1, transition: fading ? `opacity ${CLEAR_FADE_MS}ms linear` : undefined }}>
        <AnnotationLayer view={view} viewport={size} layer={layer} annotations={shown} draft={draft} editingId={edit?.id ?? null} chrome={false} />
      </div>
      {edit && (
        <TextEditor key={edit.key} edit={edit} view={view} viewport={size}
          widest={(content) => textBox(edit.anchor, content, edit.size, annotator.measure).width}
          onCommit={(content, key) => annotator.commitText(content, key)} onCancel={(key) => annotator.cancelText(key)} />
      )}
      {recording.phase === 'paused' && <div className="lv-rec-paused-frame"><span>{t('Paused')}</span></div>}
      {bigPointer && <BigPointer at={bigPointer} />}
    </div>
  );
}

// The picture viewer: a WebGL2 canvas showing the open picture from its tile pyramid, with the overlay
// layers of other views drawn over it in CSS pixels. It owns no document state: it is given the
// picture's summary and the client for tiles, and reports zoom, views, errors and pointer input.

import { useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode, type Ref } from 'react';
import { flushSync } from 'react-dom';
import type { Backend } from '../backend/client';
import type { ImageSummary, Rect } from '../backend/records';
import { t } from '../i18n';
import { canvasColour, subscribeTheme } from '../theme';
import type { Adjustment } from './adjust';
import { displayAngle, normaliseAngle } from './rotation';
import { agreesWith, firstViewAsked, firstViewSpent, type FirstView } from './firstView';
import { FirstViewCanvas } from './FirstViewCanvas';
import { noteMoment } from './traceMoment';
import { sampleUnderlay } from './underlay';
import { createTileRenderer, type DrawFigures, type RenderStats, type Rgba, type TileRenderer } from './tileRenderer';
import { tiledPicture } from './tiles';
import { ViewerController, type FrameState } from './viewerController';
import { fitScale, toScreen, type Point, type PortableView, type View, type Viewport } from './viewMath';
import { isTextField } from './textField';
import type { WheelMode } from './wheel';
import './viewer.css';

export interface ToolModifiers {
  // The view scale, so tools can turn screen distances into picture distances.
  scale: number;
  shift: boolean;
  alt: boolean;
  mod: boolean;
}

export interface ViewerHandle {
  fit(): void;
  actual(): void;
  zoomToPercent(percent: number): void;
  zoomStep(direction: number): void;
  drawNow(): DrawFigures | null;
  renderStats(): RenderStats | null;
  drawAndSample(n: number): { samples: number; nonBackground: number } | null;
  samplePixel(clientX: number, clientY: number): Rgba | null;
  clientToDoc(clientX: number, clientY: number): Point;
  docToClient(point: Point): Point;
  viewCenter(): Point;
  getView(): PortableView;
  setView(view: PortableView): void;
  reveal(rect: Rect): void;
  // A picture about to be shown (an edit's result): its tiles are asked for before it is rendered.
  expect(doc: ImageSummary): void;
}

type TileFetch = Backend['fetchTile'];

export interface ViewerProps {
  doc?: ImageSummary | null;
  backend: { fetchTile: TileFetch };
  annotating?: boolean;
  selecting?: boolean;
  hasSelection?: boolean;
  cursor?: string | null;
  wheelMode?: WheelMode;
  clip?: Rect | null;
  extent?: Rect | null;
  hideImage?: boolean;
  adjust?: Adjustment | null;
  previewRotation?: number;
  // A 3x3 projective matrix, row after row, in picture pixels.
  imageWarp?: readonly number[] | null;
  onZoom?: (scale: number, dpr: number, fit: boolean) => void;
  onViewScale?: (scale: number) => void;
  onViewChange?: (view: PortableView) => void;
  onError?: (message: string) => void;
  onViewRotate?: (degrees: number) => void;
  onToolDown?: (point: Point, modifiers: ToolModifiers) => void;
  onToolMove?: (point: Point, modifiers: ToolModifiers) => void;
  onToolUp?: (point: Point, modifiers: ToolModifiers) => void;
  onToolCancel?: () => void;
  onToolHover?: (point: Point, modifiers: ToolModifiers) => string | null | undefined;
  onToolDoubleClick?: (point: Point, modifiers: ToolModifiers) => boolean;
  onTextDoubleClick?: (clientX: number, clientY: number) => boolean;
  onToolContextMenu?: (point: Point, modifiers: ToolModifiers) => string | null | undefined;
  onTextPress?: (event: ReactPointerEvent) => void;
  onContextMenu?: (at: { clientX: number; clientY: number; doc: Point; hitId: string | null }) => void;
  onGestureStart?: () => void;
  onGestureUpdate?: (scale: number, rotationDegrees: number) => void;
  onGestureEnd?: () => void;
  // The shown picture's tiles are all drawn.
  onPictureComplete?: () => void;
  children?: (view: View, viewport: Viewport, layer: { doc: ImageSummary | null; interacting: boolean; fetchTile: TileFetch }) => ReactNode;
  ref?: Ref<ViewerHandle>;
}

const ON_MAC = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);
const ROTATION_EASE = 'transform 150ms ease-out';

type Drag = { kind: 'pan'; id: number; x: number; y: number } | { kind: 'tool'; id: number };

interface TwoFinger {
  startScale: number;
  startDistance: number;
  lastAngle: number;
  rotation: number;
}

// A warp matrix in picture pixels, seen through the view: V · W · V⁻¹ as a CSS matrix (column order).
function warpTransform(warp: readonly number[], view: View, viewport: Viewport): string {
  const s = view.scale;
  const tx = viewport.width / 2 - view.cx * s;
  const ty = viewport.height / 2 - view.cy * s;
  const v = [s, 0, tx, 0, s, ty, 0, 0, 1];
  const vInverse = [1 / s, 0, -tx / s, 0, 1 / s, -ty / s, 0, 0, 1];
  const times = (a: readonly number[], b: readonly number[]) =>
    Array.from({ length: 9 }, (_, k) => {
      const [r, c] = [Math.floor(k / 3), k % 3];
      return a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    });
  const [a, b, c, d, e, f, g, h, i] = times(times(v, warp), vInverse);
  return `matrix3d(${[a, d, 0, g, b, e, 0, h, 0, 0, 1, 0, c, f, 0, i].join(',')})`;
}

export function Viewer(props: ViewerProps) {
  const { doc = null, backend, clip = null, extent = null } = props;
  const latest = useRef(props);
  latest.current = props;
  const stageRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const rendererRef = useRef<TileRenderer | null>(null);
  const controllerRef = useRef<ViewerController | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [frame, setFrame] = useState<FrameState | null>(null);
  const [panning, setPanning] = useState(false);
  const [spaceHeld, setSpaceHeld] = useState(false);
  const [hoverCursor, setHoverCursor] = useState<string | null>(null);
  const [firstView, setFirstView] = useState<FirstView | null>(null);
  const [stage, setStage] = useState<Viewport | null>(null);
  const drag = useRef<Drag | null>(null);
  const touches = useRef(new Map<number, Point>());
  const twoFinger = useRef<TwoFinger | null>(null);
  const clipKey = JSON.stringify(clip);
  const extentKey = JSON.stringify(extent);
  const shownClip = useRef<string | null>(null);
  const shownLook = useRef<CanvasLook>({ turn: 0, style: {} });

  // The renderer and the controller live as long as the client that feeds them tiles.
  useLayoutEffect(() => {
    const canvas = canvasRef.current!;
    const created = createTileRenderer(canvas, {
      fetchTile: (docId, level, col, row, signal) => backend.fetchTile(docId, level, col, row, signal),
      onInvalidate: () => controllerRef.current?.requestFrame(),
      onTileUploaded: () => controllerRef.current?.tileArrived(),
      onError: (message) => latest.current.onError?.(message),
    });
    const renderer = created.ok ? created.renderer : null;
    setFailure(created.ok ? null : created.reason);
    if (renderer) renderer.setBackground(canvasColour());
    const controller = new ViewerController(
      {
        onFrame: (state) => flushSync(() => setFrame(state)),
        onZoom: (...args) => latest.current.onZoom?.(...args),
        onViewScale: (scale) => latest.current.onViewScale?.(scale),
        onViewChange: (view) => latest.current.onViewChange?.(view),
        onViewRotate: (degrees) => latest.current.onViewRotate?.(degrees),
        onGestureStart: () => latest.current.onGestureStart?.(),
        onGestureUpdate: (scale, degrees) => latest.current.onGestureUpdate?.(scale, degrees),
        onGestureEnd: () => latest.current.onGestureEnd?.(),
        onPictureComplete: () => {
          const shown = latest.current.doc;
          if (shown) noteMoment(`picture-${String(shown.docId)}-on-screen`);
          firstViewSpent();
          setFirstView(null);
          latest.current.onPictureComplete?.();
        },
      },
      renderer,
    );
    rendererRef.current = renderer;
    controllerRef.current = controller;
    const stage = stageRef.current!;
    const measure = () => {
      const box = stage.getBoundingClientRect();
      controller.setViewport({ width: box.width, height: box.height }, window.devicePixelRatio || 1);
    };
    // A resized canvas is blank until drawn: the frame follows at once, not at the next animation frame.
    const remeasure = () => {
      measure();
      controller.flush();
    };
    measure();
    const resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(remeasure);
    resizes?.observe(stage);
    // A resolution query matches only the ratio it was made for, so it is renewed after each change.
    let resolution: MediaQueryList | null = null;
    const watchRatio = () => {
      resolution?.removeEventListener('change', onRatio);
      resolution = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`) ?? null;
      resolution?.addEventListener('change', onRatio);
    };
    const onRatio = () => {
      remeasure();
      watchRatio();
    };
    watchRatio();
    const stopTheme = subscribeTheme(() => {
      renderer?.setBackground(canvasColour());
      controller.requestFrame();
    });
    const onWheel = (e: WheelEvent) => {
      if (!controller.state.picture) return;
      e.preventDefault();
      const box = stage.getBoundingClientRect();
      const legacy = (e as WheelEvent & { wheelDeltaY?: number }).wheelDeltaY;
      controller.wheel(
        { deltaX: e.deltaX, deltaY: e.deltaY, deltaMode: e.deltaMode, ctrlKey: e.ctrlKey, metaKey: e.metaKey, wheelDeltaY: legacy },
        { x: e.clientX - box.left, y: e.clientY - box.top }, latest.current.wheelMode ?? 'auto', !!latest.current.hasSelection,
      );
    };
    stage.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      stage.removeEventListener('wheel', onWheel);
      resizes?.disconnect();
      resolution?.removeEventListener('change', onRatio);
      stopTheme();
      controller.dispose();
      renderer?.dispose();
      controllerRef.current = null;
      rendererRef.current = null;
    };
  }, [backend]);

  useEffect(() => {
    let live = true;
    void firstViewAsked()?.then((view) => {
      if (!live || !view) return;
      // The first frames may be long in coming on a busy page: the stand-in needs only the stage's size.
      const box = stageRef.current!.getBoundingClientRect();
      setStage({ width: box.width, height: box.height });
      setFirstView(view);
    });
    return () => {
      live = false;
    };
  }, []);

  // A full decode that came out otherwise than the first view showed it ends the first view at once.
  useEffect(() => {
    if (!firstView || !doc || agreesWith(firstView, doc)) return;
    firstViewSpent();
    setFirstView(null);
  }, [firstView, doc]);

  // Before the picture: a new picture asks for its tiles at once, unless an underlay shows it instead.
  useLayoutEffect(() => {
    rendererRef.current?.setHideImage(!!props.hideImage);
    controllerRef.current?.requestFrame();
  }, [props.hideImage, backend]);

  // The extent and clip that come with a new picture are part of it, not changes to refit for.
  useLayoutEffect(() => {
    const controller = controllerRef.current!;
    controller.setClip(clip);
    controller.setPicture(doc ? tiledPicture(doc) : null, extent);
    shownClip.current = clipKey;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new picture alone refits; its extent and clip ride along
  }, [doc, backend]);

  useLayoutEffect(() => {
    controllerRef.current!.setExtent(extent);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the extent is a new object each render: its numbers are the key
  }, [extentKey]);

  useLayoutEffect(() => {
    if (shownClip.current === clipKey) return;
    shownClip.current = clipKey;
    controllerRef.current!.setClip(clip);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the clip is a new object each render: its numbers are the key
  }, [clipKey]);

  useEffect(() => {
    rendererRef.current?.setAdjust(props.adjust);
  }, [props.adjust, backend]);

  // Space turns any tool into the hand while it is held, except where it types.
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.code !== 'Space' || isTextField(e.target)) return;
      if (!(document.activeElement instanceof HTMLButtonElement)) e.preventDefault();
      setSpaceHeld(true);
    };
    const up = (e: KeyboardEvent) => {
      if (e.code === 'Space') setSpaceHeld(false);
    };
    window.addEventListener('keydown', down);
    window.addEventListener('keyup', up);
    return () => {
      window.removeEventListener('keydown', down);
      window.removeEventListener('keyup', up);
    };
  }, []);

  const local = (clientX: number, clientY: number): Point => {
    const box = stageRef.current!.getBoundingClientRect();
    return { x: clientX - box.left, y: clientY - box.top };
  };
  const clientToDoc = (clientX: number, clientY: number) => controllerRef.current!.toPicture(local(clientX, clientY));
  const modifiers = (e: { shiftKey: boolean; altKey: boolean; ctrlKey: boolean; metaKey: boolean }): ToolModifiers => ({
    scale: controllerRef.current!.state.view.scale, shift: e.shiftKey, alt: e.altKey, mod: ON_MAC ? e.metaKey : e.ctrlKey,
  });

  useImperativeHandle(props.ref, () => ({
    fit: () => controllerRef.current!.fit(),
    actual: () => controllerRef.current!.actual(),
    zoomToPercent: (percent) => controllerRef.current!.zoomToPercent(percent),
    zoomStep: (direction) => controllerRef.current!.zoomStep(direction),
    drawNow: () => controllerRef.current!.drawNow(),
    renderStats: () => rendererRef.current?.stats() ?? null,
    drawAndSample: (n) => {
      const renderer = rendererRef.current;
      const { view, viewport, dpr, picture } = controllerRef.current!.state;
      if (!renderer || !picture) return null;
      const a = toScreen(view, viewport, { x: 0, y: 0 });
      const b = toScreen(view, viewport, { x: picture.width, y: picture.height });
      const x = Math.max(0, a.x);
      const y = Math.max(0, a.y);
      const rect = { x, y, width: Math.max(1, Math.min(viewport.width, b.x) - x), height: Math.max(1, Math.min(viewport.height, b.y) - y) };
      return renderer.drawAndSample(view, viewport, dpr, rect, n);
    },
    samplePixel: (clientX, clientY) => {
      const { view, viewport, dpr, picture } = controllerRef.current!.state;
      if (!picture) return null;
      const at = local(clientX, clientY);
      if (latest.current.hideImage) {
        const underlay = stageRef.current!.querySelector<HTMLCanvasElement | HTMLImageElement>('canvas.anim-underlay, img.anim-underlay');
        const p = controllerRef.current!.toPicture(at);
        return underlay ? sampleUnderlay(underlay, picture, p) : null;
      }
      return rendererRef.current?.samplePixel(view, viewport, dpr, at.x, at.y) ?? null;
    },
    clientToDoc,
    docToClient: (point) => {
      const box = stageRef.current!.getBoundingClientRect();
      const s = controllerRef.current!.toScreen(point);
      return { x: s.x + box.left, y: s.y + box.top };
    },
    viewCenter: () => {
      const { view } = controllerRef.current!.state;
      return { x: view.cx, y: view.cy };
    },
    getView: () => controllerRef.current!.getView(),
    setView: (view) => controllerRef.current!.setView(view),
    reveal: (rect) => controllerRef.current!.reveal(rect),
    expect: (coming) => {
      const picture = tiledPicture(coming);
      if (picture) controllerRef.current!.expect(picture);
    },
  }));

  const endDrag = (cancelled: boolean, e?: ReactPointerEvent) => {
    const current = drag.current;
    if (!current) return;
    drag.current = null;
    setPanning(false);
    controllerRef.current!.setDragging(false);
    if (current.kind !== 'tool') return;
    if (cancelled || !e) latest.current.onToolCancel?.();
    else latest.current.onToolUp?.(clientToDoc(e.clientX, e.clientY), modifiers(e));
  };

  const touchPair = () => {
    const [a, b] = [...touches.current.values()];
    return { mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 }, distance: Math.hypot(b.x - a.x, b.y - a.y), angle: (Math.atan2(b.y - a.y, b.x - a.x) * 180) / Math.PI };
  };

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    const controller = controllerRef.current!;
    if (!controller.state.picture || isTextField(e.target)) return;
    if (e.pointerType === 'touch') {
      if (touches.current.size >= 2) return;
      touches.current.set(e.pointerId, local(e.clientX, e.clientY));
      if (touches.current.size === 2) {
        endDrag(true);
        const pair = touchPair();
        twoFinger.current = { startScale: controller.state.view.scale, startDistance: pair.distance || 1, lastAngle: pair.angle, rotation: 0 };
        if (props.hasSelection) props.onGestureStart?.();
        return;
      }
    }
    const point = clientToDoc(e.clientX, e.clientY);
    const mods = modifiers(e);
    const target = e.target instanceof Element ? e.target : null;
    const word = target && target.closest('.pdf-text-layer') && !target.classList.contains('pdf-text-layer');
    if (e.button === 0 && props.selecting && word && !props.onToolHover?.(point, mods)) {
      props.onTextPress?.(e);
      return;
    }
    const selection = window.getSelection?.();
    if (selection && !selection.isCollapsed && selection.anchorNode?.parentElement?.closest('.pdf-text-layer')) selection.removeAllRanges();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    if (e.button === 1 || spaceHeld || (!props.annotating && !props.selecting)) {
      drag.current = { kind: 'pan', id: e.pointerId, x: e.clientX, y: e.clientY };
      setPanning(true);
      controller.setDragging(true);
    } else if (e.button === 0 && !(ON_MAC && e.ctrlKey)) {
      drag.current = { kind: 'tool', id: e.pointerId };
      controller.setDragging(true);
      props.onToolDown?.(point, mods);
    }
  };

  const onPointerMove = (e: ReactPointerEvent<HTMLDivElement>) => {
    const controller = controllerRef.current!;
    if (!controller.state.picture) return;
    if (e.pointerType === 'touch' && touches.current.has(e.pointerId)) {
      touches.current.set(e.pointerId, local(e.clientX, e.clientY));
      const gesture = twoFinger.current;
      if (gesture && touches.current.size === 2) {
        const pair = touchPair();
        gesture.rotation += normaliseAngle(pair.angle - gesture.lastAngle);
        gesture.lastAngle = pair.angle;
        const ratio = pair.distance / gesture.startDistance;
        if (props.hasSelection) props.onGestureUpdate?.(ratio, gesture.rotation);
        else {
          controller.userZoom(gesture.startScale * ratio, pair.mid);
          controller.showRotation(displayAngle(gesture.rotation));
        }
        return;
      }
    }
    const current = drag.current;
    if (current?.kind === 'pan' && current.id === e.pointerId) {
      controller.userPan(e.clientX - current.x, e.clientY - current.y);
      current.x = e.clientX;
      current.y = e.clientY;
    } else if (current?.kind === 'tool' && current.id === e.pointerId) {
      props.onToolMove?.(clientToDoc(e.clientX, e.clientY), modifiers(e));
    } else if (!current && e.pointerType !== 'touch' && !spaceHeld) {
      setHoverCursor(props.onToolHover?.(clientToDoc(e.clientX, e.clientY), modifiers(e)) ?? null);
    }
  };

  const liftTouch = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.pointerType !== 'touch' || !touches.current.delete(e.pointerId)) return false;
    const gesture = twoFinger.current;
    if (!gesture) return false;
    twoFinger.current = null;
    if (props.hasSelection) props.onGestureEnd?.();
    else controllerRef.current!.endRotation(gesture.rotation);
    return true;
  };

  const onPointerUp = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (liftTouch(e)) return;
    if (drag.current?.id === e.pointerId) endDrag(false, e);
  };

  const onPointerCancel = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (liftTouch(e)) return;
    if (drag.current?.id === e.pointerId) endDrag(true);
  };

  const onDoubleClick = (e: ReactMouseEvent<HTMLDivElement>) => {
    const controller = controllerRef.current!;
    if (!controller.state.picture || isTextField(e.target)) return;
    const point = clientToDoc(e.clientX, e.clientY);
    const mods = modifiers(e);
    if (props.onToolDoubleClick?.(point, mods) || props.onTextDoubleClick?.(e.clientX, e.clientY)) return;
    if (props.annotating || (props.selecting && props.onToolHover?.(point, mods))) return;
    controller.toggleZoom(local(e.clientX, e.clientY));
  };

  const onContextMenu = (e: ReactMouseEvent<HTMLDivElement>) => {
    e.preventDefault();
    if (!controllerRef.current!.state.picture) return;
    const point = clientToDoc(e.clientX, e.clientY);
    const hitId = props.onToolContextMenu?.(point, modifiers(e)) ?? null;
    props.onContextMenu?.({ clientX: e.clientX, clientY: e.clientY, doc: point, hitId });
  };

  const cursor = panning ? 'grabbing' : spaceHeld ? 'grab'
    : hoverCursor ?? props.cursor ?? (props.annotating ? 'crosshair' : props.selecting ? 'default' : 'grab');

  const view = frame?.view;
  const viewport = frame?.viewport;
  const turn = (frame?.rotation ?? 0) + (props.previewRotation ?? 0);
  const clipRect = view && viewport && clip ? screenRect(view, viewport, clip) : null;
  const clipPath = clipRect && viewport
    ? `inset(${clipRect.y}px ${viewport.width - clipRect.x - clipRect.width}px ${viewport.height - clipRect.y - clipRect.height}px ${clipRect.x}px)`
    : undefined;
  const warp = props.imageWarp && view && viewport ? warpTransform(props.imageWarp, view, viewport) : undefined;
  // While an edit's result is held back the canvas shows the picture before it, as it was shown: turned,
  // warped and clipped as then, whatever the page around it shows already.
  const look: CanvasLook = { turn, style: warp ? { transform: warp, transformOrigin: '0 0' } : { clipPath } };
  const held = !!doc && typeof doc.docId === 'number' && !!controllerRef.current?.holds(doc.docId);
  if (!held) shownLook.current = look;
  const canvasStyle = held && viewport ? heldStyle(shownLook.current, turn, viewport) : look.style;
  const paper = view && viewport && doc && extent && !clip && reachesOutside(extent, doc) ? screenRect(view, viewport, extent) : null;
  const standIn = firstView && (!doc || agreesWith(firstView, doc)) ? firstView : null;
  const standInRect = standIn && viewport && view ? firstViewRect(standIn, doc ? view : null, viewport)
    : standIn && stage ? firstViewRect(standIn, null, stage) : null;

  return (
    <div
      ref={stageRef}
      className="lv-viewer"
      style={{ cursor }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerCancel}
      onLostPointerCapture={onPointerCancel}
      onPointerLeave={() => setHoverCursor(null)}
      onDoubleClick={onDoubleClick}
      onContextMenu={onContextMenu}
    >
      <div
        className="lv-viewer-turn"
        style={{
          transform: turn ? `rotate(${turn}deg)` : undefined,
          transition: frame?.rotationEases && !props.previewRotation ? ROTATION_EASE : undefined,
        }}
      >
        {standIn && standInRect && <FirstViewCanvas view={standIn} rect={standInRect} />}
        <canvas
          ref={canvasRef}
          role="img"
          aria-label={t('Image viewer')}
          style={canvasStyle}
        />
        {paper && <div className="paper-frame" style={{ left: paper.x, top: paper.y, width: paper.width, height: paper.height }} />}
        <div className="crop-clip" style={{ clipPath }}>
          {view && viewport && props.children?.(view, viewport, { doc, interacting: frame.interacting, fetchTile: backend.fetchTile })}
        </div>
      </div>
      {failure && (
        <p role="alert" className="lv-viewer-failure">
          {t('WebGL2 unavailable: {reason}', { reason: failure })}
        </p>
      )}
      {!doc && !failure && !standIn && <p className="lv-viewer-empty">{t('Open an image or folder, or drop one here.')}</p>}
    </div>
  );
}

interface CanvasLook {
  // The turn of the view around the canvas, degrees.
  turn: number;
  style: CSSProperties;
}

// A look kept from before, under the turn the view has now: the difference turns the canvas alone.
function heldStyle(kept: CanvasLook, turn: number, viewport: Viewport): CSSProperties {
  const extra = kept.turn - turn;
  if (!extra) return kept.style;
  const [x, y] = [viewport.width / 2, viewport.height / 2];
  const spin = `translate(${x}px, ${y}px) rotate(${extra}deg) translate(${-x}px, ${-y}px)`;
  return { ...kept.style, transform: kept.style.transform ? `${spin} ${String(kept.style.transform)}` : spin, transformOrigin: '0 0' };
}

// Where the first view stands: where the picture is shown, or before it is, where the fitted picture
// will be.
function firstViewRect(first: FirstView, view: View | null, viewport: Viewport): Rect {
  const picture = { x: 0, y: 0, width: first.fullWidth, height: first.fullHeight };
  if (view) return screenRect(view, viewport, picture);
  const scale = fitScale(picture, viewport);
  const width = first.fullWidth * scale;
  const height = first.fullHeight * scale;
  return { x: (viewport.width - width) / 2, y: (viewport.height - height) / 2, width, height };
}

function screenRect(view: View, viewport: Viewport, rect: Rect): Rect {
  const a = toScreen(view, viewport, { x: rect.x, y: rect.y });
  return { x: a.x, y: a.y, width: rect.width * view.scale, height: rect.height * view.scale };
}

function reachesOutside(extent: Rect, doc: ImageSummary): boolean {
  const width = Number(doc.width);
  const height = Number(doc.height);
  return extent.x < 0 || extent.y < 0 || extent.x + extent.width > width || extent.y + extent.height > height;
}

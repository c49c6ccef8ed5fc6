// The open mode drawn over the viewer, in screen pixels: the grown canvas, the straighten corners, the
// red-eye circles, the rotated result's frame. A transparent surface takes the primary button so that
// no tool drag starts beneath; with Space held it steps aside for panning.

import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Point } from '../annotate/geometry/types';
import { t } from '../i18n';
import { toPicture, toScreen, type View, type Viewport } from '../viewer/viewMath';
import type { EditTools } from './editTools';
import { defaultEyeRadius, extendedSize, eyeAt, rotatedSize, type Mode } from './modes';
import { convex, type Size } from './resultSize';
import './edit.css';

// Screen pixels.
const HANDLE_RADIUS = 7;
const HANDLE_REACH = 13;
const EYE_DRAG = 4;
const EYE_REACH = 4;

type Press = { kind: 'corner'; index: number } | { kind: 'eye'; start: Point; screen: Point; drawing: boolean };

function useSpaceHeld(): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const down = (e: KeyboardEvent) => e.code === 'Space' && setHeld(true);
    const up = (e: KeyboardEvent) => e.code === 'Space' && setHeld(false);
    window.addEventListener('keydown', down);
    window.addEventListener('keyup', up);
    return () => {
      window.removeEventListener('keydown', down);
      window.removeEventListener('keyup', up);
    };
  }, []);
  return held;
}

export function EditOverlay({ tools, view, viewport }: { tools: EditTools; view: View; viewport: Viewport }) {
  const mode = tools.mode;
  const picture = tools.picture;
  const press = useRef<Press | null>(null);
  const panning = useSpaceHeld();
  if (!mode || !picture) return null;
  const screen = (p: Point) => toScreen(view, viewport, p);
  const at = (e: ReactPointerEvent) => {
    const box = e.currentTarget.getBoundingClientRect();
    return { screen: { x: e.clientX - box.left, y: e.clientY - box.top }, picture: toPicture(view, viewport, { x: e.clientX - box.left, y: e.clientY - box.top }) };
  };
  const inside = (p: Point) => ({ x: Math.min(picture.width, Math.max(0, p.x)), y: Math.min(picture.height, Math.max(0, p.y)) });

  const down = (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const p = at(e);
    if (mode.kind === 'straighten') {
      const index = mode.quad.findIndex((q) => Math.hypot(screen(q).x - p.screen.x, screen(q).y - p.screen.y) <= HANDLE_REACH);
      press.current = index >= 0 ? { kind: 'corner', index } : null;
    } else if (mode.kind === 'redEye') {
      press.current = { kind: 'eye', start: p.picture, screen: p.screen, drawing: false };
    }
  };
  const move = (e: ReactPointerEvent) => {
    const held = press.current;
    if (!held) return;
    const p = at(e);
    if (held.kind === 'corner' && mode.kind === 'straighten') {
      const quad = mode.quad.map((q, i) => (i === held.index ? inside(p.picture) : q));
      tools.setMode({ ...mode, quad, moved: true });
    } else if (held.kind === 'eye' && mode.kind === 'redEye') {
      if (!held.drawing && Math.hypot(p.screen.x - held.screen.x, p.screen.y - held.screen.y) < EYE_DRAG) return;
      const radius = Math.max(1, Math.hypot(p.picture.x - held.start.x, p.picture.y - held.start.y));
      const eye = { x: held.start.x, y: held.start.y, radius };
      const eyes = held.drawing ? [...mode.eyes.slice(0, -1), eye] : [...mode.eyes, eye];
      held.drawing = true;
      tools.setMode({ ...mode, eyes, selected: eyes.length - 1 });
    }
  };
  const up = () => {
    const held = press.current;
    press.current = null;
    if (held?.kind !== 'eye' || held.drawing || mode.kind !== 'redEye') return;
    const hit = eyeAt(mode.eyes, held.start, EYE_REACH / view.scale);
    if (hit !== null) return tools.setMode({ ...mode, selected: hit });
    const eyes = [...mode.eyes, { x: held.start.x, y: held.start.y, radius: defaultEyeRadius(picture) }];
    tools.setMode({ ...mode, eyes, selected: eyes.length - 1 });
  };

  // The viewer turns the picture, and what is drawn over it, by the previewed angle: the result's frame stands upright.
  const upright = tools.preview.rotation ? `rotate(${-tools.preview.rotation}deg)` : undefined;
  return (
    <div className="lv-edit-overlay" style={{ pointerEvents: panning ? 'none' : 'auto', transform: upright }}
      onPointerDown={down} onPointerMove={move} onPointerUp={up} onPointerCancel={() => (press.current = null)}>
      <svg width={viewport.width} height={viewport.height} role="img" aria-label={t('Edit preview')}>
        <ModeDrawing mode={mode} picture={picture} view={view} viewport={viewport} />
      </svg>
    </div>
  );
}

function ModeDrawing({ mode, picture, view, viewport }: { mode: Mode; picture: Size; view: View; viewport: Viewport }) {
  const screen = (p: Point) => toScreen(view, viewport, p);
  const box = (x: number, y: number, width: number, height: number) => {
    const a = screen({ x, y });
    return { x: a.x, y: a.y, width: width * view.scale, height: height * view.scale };
  };
  const whole = { x: 0, y: 0, width: viewport.width, height: viewport.height };
  switch (mode.kind) {
    case 'extend': {
      const grown = extendedSize(mode.margins, picture);
      const canvas = box(-mode.margins.left, -mode.margins.top, grown.width, grown.height);
      return (
        <>
          <rect {...canvas} className="lv-edit-canvas" />
          <rect {...box(0, 0, picture.width, picture.height)} className="lv-edit-frame" />
        </>
      );
    }
    case 'straighten': {
      const points = mode.quad.map(screen);
      const path = points.map((p, i) => `${i ? 'L' : 'M'}${p.x} ${p.y}`).join(' ') + ' Z';
      return (
        <>
          <path d={`M0 0 H${whole.width} V${whole.height} H0 Z ${path}`} fillRule="evenodd" className="lv-edit-shade" />
          <path d={path} className={convex(mode.quad) ? 'lv-edit-quad' : 'lv-edit-quad lv-edit-bad'} />
          {points.map((p, i) => <circle key={i} cx={p.x} cy={p.y} r={HANDLE_RADIUS} className="lv-edit-handle" />)}
        </>
      );
    }
    case 'redEye':
      return (
        <>
          {mode.eyes.map((eye, i) => {
            const c = screen(eye);
            return <circle key={i} cx={c.x} cy={c.y} r={eye.radius * view.scale} className={i === mode.selected ? 'lv-edit-eye lv-edit-eye-selected' : 'lv-edit-eye'} />;
          })}
        </>
      );
    case 'rotateAngle': {
      const result = rotatedSize(mode.entry, mode.fill, picture);
      const frame = box((picture.width - result.width) / 2, (picture.height - result.height) / 2, result.width, result.height);
      const thirds = [1, 2].flatMap((k) => [
        { x1: frame.x + (frame.width * k) / 3, y1: frame.y, x2: frame.x + (frame.width * k) / 3, y2: frame.y + frame.height },
        { x1: frame.x, y1: frame.y + (frame.height * k) / 3, x2: frame.x + frame.width, y2: frame.y + (frame.height * k) / 3 },
      ]);
      const outside = `M0 0 H${whole.width} V${whole.height} H0 Z M${frame.x} ${frame.y} h${frame.width} v${frame.height} h${-frame.width} Z`;
      return (
        <>
          {mode.fill === 'crop' && <path d={outside} fillRule="evenodd" className="lv-edit-shade" />}
          <rect {...frame} className="lv-edit-frame" />
          {thirds.map((line, i) => <line key={i} {...line} className="lv-edit-third" />)}
        </>
      );
    }
    case 'adjust':
      return null;
  }
}

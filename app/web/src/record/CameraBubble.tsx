// The camera bubble: the user's camera in a round window over the recorded area, moved, zoomed and
// resized by the pointer, or filling the area in full screen.

import { useEffect, useEffectEvent, useReducer, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import { readToolStyle, SIZE_MULTIPLIERS, type ToolStyle } from '../annotate/editor/style';
import {
  bubbleCursor, cornerAt, cornerResize, defaultFrame, discOf, onRim, rimResize, scaleFrame, snapMove, wheelFactor, type Box, type Corner, type Point,
} from './bubbleGeometry';
import { BubbleFrames } from './bubbleFrames';
import { openCamera, rememberCameras, stopStream } from './cameraStream';
import { readLiveStyle } from './liveDrawing';
import { RECORD_CAMERA_DEVICE, readStored } from './recordStore';
import { BAR, CAMERA, CHROME, sayHello, send } from './studio';
import './record.css';

const MOVE_SLOP = 4;

interface Press {
  at: Point;
  frame: Box;
  rim: boolean;
  corner: Corner | null;
  distance: number;
  moved: boolean;
}

function readArea(info: unknown): Box | null {
  const a = (info as { area?: Partial<Box> } | null)?.area;
  return a && [a.x, a.y, a.w, a.h].every((v) => typeof v === 'number' && Number.isFinite(v)) ? (a as Box) : null;
}

export default function CameraBubble({ backend }: { backend: Backend }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const state = useRef({ selected: false, full: false, area: null as Box | null, before: null as Box | null });
  const [style, setStyle] = useState<ToolStyle>(readToolStyle);
  const [stream, setStream] = useState<MediaStream | null>(null);
  const [unavailable, setUnavailable] = useState(false);
  const [cursor, setCursor] = useState('grab');
  const press = useRef<Press | null>(null);
  const video = useRef<HTMLVideoElement>(null);

  const sendBox = () => {
    const { selected, full } = state.current;
    send(backend, CHROME, 'studio-camera-box', { box: selected && !full && frames.frame ? { ...frames.frame } : null });
  };
  const [frames] = useState(() => new BubbleFrames({
    read: async () => {
      const f = await backend.windowFrame();
      return { x: f.x, y: f.y, w: f.width, h: f.height };
    },
    apply: async (f) => {
      await backend.setWindowPlace(f.x, f.y);
      await backend.setWindowSize(f.w, f.h);
    },
  }, () => {
    sendBox();
    redraw();
  }));

  const area = async () => {
    state.current.area ??= readArea(await backend.studioInfo().catch(() => null));
    return state.current.area;
  };

  const setFull = async (full: boolean) => {
    const s = state.current;
    if (full === s.full) return;
    const recorded = await area();
    if (!recorded) return;
    if (full) {
      s.before = await frames.current().catch(() => null);
      await frames.change(() => recorded);
    } else {
      const back = s.before ?? defaultFrame(recorded);
      s.before = null;
      await frames.change(() => back);
    }
    s.full = full;
    backend.studioCameraFull(full).catch(() => undefined);
    send(backend, BAR, 'studio-camera-state', { fullscreen: full });
    sendBox();
    redraw();
  };
  const fullRef = useRef(setFull);
  fullRef.current = setFull;
  const selectedChanged = useEffectEvent((on: boolean) => {
    state.current.selected = on;
    sendBox();
    redraw();
  });

  // The camera: the stored device first; a device message switches it, the old stream stopped first.
  useEffect(() => {
    let current: MediaStream | null = null;
    let live = true;
    const start = async (id: string | null) => {
      stopStream(current);
      current = null;
      const opened = await openCamera(navigator.mediaDevices, id);
      if (!live) return stopStream(opened);
      current = opened;
      setStream(opened);
      setUnavailable(opened === null);
      if (!opened) return;
      void rememberCameras(navigator.mediaDevices);
      // A camera unplugged during the take ends its track: the disc says so, and the bubble stays.
      opened.getVideoTracks().forEach((track) => track.addEventListener('ended', () => {
        if (current !== opened) return;
        setStream(null);
        setUnavailable(true);
      }));
    };
    void start(readStored(RECORD_CAMERA_DEVICE));
    // Snapping and full screen need the recorded area, which does not change during the take; a drag
    // needs the window's frame on the screen from its first move.
    backend.studioInfo().then((info) => void (state.current.area ??= readArea(info)), () => undefined);
    frames.current().catch(() => undefined);
    const changed = () => void rememberCameras(navigator.mediaDevices);
    navigator.mediaDevices?.addEventListener?.('devicechange', changed);
    const stops = [
      backend.listenHere<{ id?: unknown } | null>('studio-camera-device', (p) => void start(typeof p?.id === 'string' && p.id ? p.id : null)),
      backend.listenHere('studio-style', (p) => {
        const live = readLiveStyle(p);
        if (live) setStyle(live.style);
      }),
      backend.listenHere<{ on?: unknown } | null>('studio-camera-selected', (p) => selectedChanged(p?.on === true)),
      backend.listenHere<{ cmd?: unknown } | null>('studio-cmd', (p) => {
        if (p?.cmd === 'fullscreen') void fullRef.current(!state.current.full);
      }),
    ];
    const stopHello = sayHello(backend, CAMERA);
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && state.current.full) void fullRef.current(false);
    };
    window.addEventListener('keydown', key);
    return () => {
      live = false;
      stopStream(current);
      stopHello();
      window.removeEventListener('keydown', key);
      navigator.mediaDevices?.removeEventListener?.('devicechange', changed);
      stops.forEach((s) => void s.then((stop) => stop(), () => undefined));
    };
  }, [backend, frames]);

  useEffect(() => {
    if (video.current) video.current.srcObject = stream;
  }, [stream]);

  const { selected, full } = state.current;
  const local = (e: { clientX: number; clientY: number }): Point => ({ x: e.clientX, y: e.clientY });
  const windowBox = (): Box => frames.frame ?? { x: 0, y: 0, w: window.innerWidth, h: window.innerHeight };

  const down = (e: ReactPointerEvent) => {
    if (e.button !== 0 || full) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const frame = windowBox();
    const p = local(e);
    const disc = discOf({ ...frame, x: 0, y: 0 });
    press.current = {
      at: { x: e.screenX, y: e.screenY }, frame, rim: onRim(frame, p), corner: selected ? cornerAt(frame, p) : null,
      distance: Math.hypot(p.x - (disc.x + disc.w / 2), p.y - (disc.y + disc.h / 2)), moved: false,
    };
  };
  const move = (e: ReactPointerEvent) => {
    const p = press.current;
    if (!p) {
      setCursor(bubbleCursor(windowBox(), local(e), selected, full));
      return;
    }
    const dx = e.screenX - p.at.x;
    const dy = e.screenY - p.at.y;
    if (!p.moved && Math.hypot(dx, dy) < MOVE_SLOP) return;
    p.moved = true;
    // Screen points throughout: the window moves under the pointer while it is dragged.
    const pointer = { x: e.screenX, y: e.screenY };
    if (p.corner) {
      const corner = p.corner;
      void frames.change(() => cornerResize(p.frame, corner, pointer, e.shiftKey));
    } else if (p.rim) {
      const disc = discOf(p.frame);
      const distance = Math.hypot(pointer.x - (disc.x + disc.w / 2), pointer.y - (disc.y + disc.h / 2));
      void frames.change(() => rimResize(p.frame, p.distance, distance, e.shiftKey));
    } else {
      void frames.change(() => snapMove({ ...p.frame, x: p.frame.x + dx, y: p.frame.y + dy }, state.current.area));
    }
  };
  const up = () => {
    const p = press.current;
    press.current = null;
    if (p && !p.moved && !p.corner) send(backend, BAR, 'studio-camera-pick', {});
  };

  const border = full ? 0 : 3 * SIZE_MULTIPLIERS[style.size];
  const colour = `rgb(${style.color.r} ${style.color.g} ${style.color.b})`;
  return (
    <div data-view="CameraBubble" className={`lv-rec-bubble${full ? ' lv-rec-bubble-full' : ''}`} style={{ cursor: full ? 'default' : cursor }}
      onContextMenu={(e) => e.preventDefault()} onPointerDown={down} onPointerMove={move} onPointerUp={up} onPointerCancel={() => (press.current = null)}
      onDoubleClick={() => void setFull(!full)}
      onWheel={(e) => !full && void frames.change((f) => scaleFrame(f, wheelFactor(e.deltaY, e.ctrlKey)))}>
      <div className="lv-rec-disc" style={{ border: border ? `${border}px solid ${colour}` : undefined }}>
        {stream && <video ref={video} autoPlay muted playsInline />}
        {unavailable && <span className="lv-rec-disc-note">{t('Camera unavailable')}</span>}
      </div>
    </div>
  );
}

// The click-through overlay over the recorded area: the live drawing's selection frames, guides and
// marquee, and the camera bubble's selection, drawn where the recording leaves them out.

import { useEffect, useState } from 'react';
import type { Backend } from '../backend/client';
import { GuideLines, MarqueeBox, SelectionChrome, type RegionShape } from '../annotate/chrome/Chrome';
import type { Guide } from '../annotate/geometry/guides';
import type { Annotation, Rect } from '../annotate/geometry/types';
import { pageMeasure } from '../annotate/layer/measure';
import { isReadableAnnotation } from '../annotate/editor/clipboard';
import { INSET, type Box } from './bubbleGeometry';
import { CHROME, sayHello } from './studio';
import './record.css';

interface Chrome {
  sel: readonly Annotation[];
  guides: readonly Guide[];
  marquee: Rect | null;
  marqueeShape: RegionShape;
}

const NONE: Chrome = { sel: [], guides: [], marquee: null, marqueeShape: 'rect' };
const HANDLE = 9;

function readChrome(p: unknown): Chrome {
  const c = p as Partial<Chrome> | null;
  if (typeof c !== 'object' || c === null) return NONE;
  return {
    // Only what the editor itself could read: a broken record would take the overlay down with it.
    sel: Array.isArray(c.sel) ? c.sel.filter(isReadableAnnotation) : [],
    guides: Array.isArray(c.guides) ? c.guides : [],
    marquee: c.marquee ?? null,
    marqueeShape: c.marqueeShape === 'ellipse' ? 'ellipse' : 'rect',
  };
}

function readBox(p: unknown): Box | null {
  const b = (p as { box?: Partial<Box> } | null)?.box;
  return b && [b.x, b.y, b.w, b.h].every((v) => typeof v === 'number' && Number.isFinite(v)) ? (b as Box) : null;
}

// The bubble's selection: its disc box dashed, a ring just outside the disc, and four corner handles.
function CameraSelection({ disc }: { disc: Box }) {
  const corners = [[disc.x, disc.y], [disc.x + disc.w, disc.y], [disc.x, disc.y + disc.h], [disc.x + disc.w, disc.y + disc.h]];
  return (
    <g className="lv-rec-camera-selection">
      <rect x={disc.x} y={disc.y} width={disc.w} height={disc.h} fill="none" stroke="#0a84ff" strokeWidth={1} strokeDasharray="4 3" />
      <ellipse cx={disc.x + disc.w / 2} cy={disc.y + disc.h / 2} rx={disc.w / 2 + 6} ry={disc.h / 2 + 6} fill="none" stroke="#0a84ff" strokeWidth={2} />
      {corners.map(([x, y]) => (
        <rect key={`${x},${y}`} x={x - HANDLE / 2} y={y - HANDLE / 2} width={HANDLE} height={HANDLE} rx={2} fill="#fff" stroke="#0a84ff" strokeWidth={1.5} />
      ))}
    </g>
  );
}

export default function LiveChrome({ backend }: { backend: Backend }) {
  const [chrome, setChrome] = useState<Chrome>(NONE);
  const [drawing, setDrawing] = useState(false);
  const [camera, setCamera] = useState<Box | null>(null);
  const [origin, setOrigin] = useState({ x: 0, y: 0 });

  useEffect(() => {
    const stops = [
      backend.listenHere('studio-chrome', (p) => setChrome(readChrome(p))),
      backend.listenHere<{ on?: unknown } | null>('studio-draw', (p) => setDrawing(p?.on === true)),
      backend.listenHere('studio-camera-box', (p) => setCamera(readBox(p))),
    ];
    const stopHello = sayHello(backend, CHROME);
    backend.studioInfo().then((info) => {
      const area = (info as { area?: Partial<Box> } | null)?.area;
      if (typeof area?.x === 'number' && typeof area.y === 'number') setOrigin({ x: area.x, y: area.y });
    }, () => undefined);
    return () => {
      stopHello();
      stops.forEach((s) => void s.then((stop) => stop(), () => undefined));
    };
  }, [backend]);

  const disc = camera && { x: camera.x - origin.x + INSET, y: camera.y - origin.y + INSET, w: camera.w - 2 * INSET, h: camera.h - 2 * INSET };
  return (
    <div data-view="LiveChrome" className={`lv-rec-chrome${drawing ? ' lv-rec-chrome-drawing' : ''}`}>
      <svg width="100%" height="100%">
        <SelectionChrome selected={chrome.sel} scale={1} measure={pageMeasure()} />
        <GuideLines guides={chrome.guides} scale={1} />
        {chrome.marquee && <MarqueeBox rect={chrome.marquee} shape={chrome.marqueeShape} scale={1} />}
        {disc && disc.w > 0 && disc.h > 0 && <CameraSelection disc={disc} />}
      </svg>
    </div>
  );
}

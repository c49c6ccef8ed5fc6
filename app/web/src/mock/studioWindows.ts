// The recording windows in a plain browser: while a take runs, frames over the page load this build
// again as the bar, the drawing overlay and the selection overlay, and talk through this page's
// stand-in as the real windows talk through the core.

import type { PageApi } from '../shell/pageApi';
import type { MockStudioWindows } from './commands';
import type { WindowHost } from './shell';

const BAR = { width: 400, height: 44 };
// The core's stacking, bottom to top: the bar stays above everything, the selection above the drawing.
const STACK = ['rec-draw', 'rec-camera', 'rec-ui', 'rec-bar'];

interface Connector {
  connect: (label: string, host: WindowHost) => PageApi;
  disconnect: (label: string) => void;
}

declare global {
  interface Window {
    // The page that holds the recording frames: a frame asks it for its page interface.
    __lvMockStudio?: { connect: (label: string) => PageApi | null };
  }
}

function frameHost(frame: HTMLIFrameElement, page: Window): WindowHost {
  return {
    frame: () => ({ x: frame.offsetLeft, y: frame.offsetTop, width: frame.offsetWidth, height: frame.offsetHeight }),
    place: (x, y) => Object.assign(frame.style, { left: `${x}px`, top: `${y}px` }),
    size: (width, height) => Object.assign(frame.style, { width: `${width}px`, height: `${height}px` }),
    monitor: () => ({ width: page.innerWidth, height: page.innerHeight }),
  };
}

// The frames' addresses: this page's, naming the window instead of what the page opened.
function windowAddress(href: string, label: string): string {
  const url = new URL(href);
  url.searchParams.delete('open');
  url.searchParams.delete('demo');
  url.searchParams.set('window', label);
  return url.toString();
}

export function studioWindows(page: Window, shell: Connector): MockStudioWindows {
  const frames = new Map<string, HTMLIFrameElement>();
  page.__lvMockStudio = {
    connect: (label) => {
      const frame = frames.get(label);
      return frame ? shell.connect(label, frameHost(frame, page)) : null;
    },
  };
  const add = (label: string, style: Partial<CSSStyleDeclaration>) => {
    const frame = page.document.createElement('iframe');
    frame.title = label;
    frame.dataset.window = label;
    Object.assign(frame.style, { position: 'fixed', border: '0', background: 'transparent', zIndex: String(1000 + STACK.indexOf(label)), ...style });
    frames.set(label, frame);
    frame.src = windowAddress(page.location.href, label);
    page.document.body.append(frame);
  };
  return {
    open() {
      if (frames.size) return;
      const cover = { left: '0', top: '0', width: '100vw', height: '100vh', pointerEvents: 'none' };
      add('rec-draw', cover);
      add('rec-ui', cover);
      const left = Math.max(0, (page.innerWidth - BAR.width) / 2);
      add('rec-bar', { left: `${left}px`, top: '12px', width: `${BAR.width}px`, height: `${BAR.height}px` });
    },
    close() {
      for (const [label, frame] of frames) {
        shell.disconnect(label);
        frame.remove();
      }
      frames.clear();
    },
    draw(on) {
      const frame = frames.get('rec-draw');
      if (frame) frame.style.pointerEvents = on ? 'auto' : 'none';
    },
    camera(show) {
      const frame = frames.get('rec-camera');
      if (!show) {
        shell.disconnect('rec-camera');
        frame?.remove();
        frames.delete('rec-camera');
      } else if (!frame && frames.size) {
        add('rec-camera', { left: '8px', top: `${Math.max(0, page.innerHeight - 220)}px`, width: '212px', height: '212px' });
      }
    },
  };
}

// The page interface of this page when it is a recording frame of the stand-in's page, else null.
export function studioParent(self: Window): PageApi | null {
  try {
    if (self.parent === self) return null;
    const label = new URLSearchParams(self.location.search).get('window') ?? '';
    return self.parent.__lvMockStudio?.connect(label) ?? null;
  } catch {
    return null;
  }
}

// A camera for the bubble in a browser without one: a moving test pattern drawn on a canvas, as
// GStreamer's test source would show it.
export function installFakeCamera(self: Window): void {
  const canvas = self.document.createElement('canvas');
  if (typeof canvas.captureStream !== 'function') return;
  canvas.width = 320;
  canvas.height = 180;
  const context = canvas.getContext('2d');
  const bars = ['#c0c0c0', '#c0c000', '#00c0c0', '#00c000', '#c000c0', '#c00000', '#0000c0'];
  let shift = 0;
  const draw = () => {
    if (!context) return;
    bars.forEach((colour, i) => {
      context.fillStyle = colour;
      context.fillRect(((i * 320) / 7 + shift) % 320, 0, 320 / 7 + 1, 180);
    });
    shift = (shift + 2) % 320;
    self.requestAnimationFrame(draw);
  };
  draw();
  const device = { kind: 'videoinput', deviceId: 'test-pattern', groupId: 'test', label: 'Test pattern camera', toJSON: () => ({}) };
  Object.defineProperty(self.navigator, 'mediaDevices', {
    configurable: true,
    value: {
      getUserMedia: async () => canvas.captureStream(30),
      enumerateDevices: async () => [device],
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    },
  });
}

// The recording windows in a plain browser: while a take runs, frames over the page load this build
// again as the bar, the drawing overlay and the selection overlay, and talk through this page's
// stand-in as the real windows talk through the core.

import type { PageApi } from '../shell/pageApi';
import type { MockStudioWindows } from './commands';
import type { WindowHost } from './shell';

const BAR = { width: 400, height: 44 };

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
    Object.assign(frame.style, { position: 'fixed', border: '0', background: 'transparent', zIndex: '1000', ...style });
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

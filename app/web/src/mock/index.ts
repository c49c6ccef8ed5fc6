// The browser stand-in for the command client, used when the page runs in a development build outside
// the application: the client's own operations over a page interface answered inside the page.

import { createClient, type Backend } from '../backend/client';
import type { Json } from '../backend/records';
import type { PageApi } from '../shell/pageApi';
import type { MockPage } from './commands';
import { decodeInBrowser } from './decode';
import { newTabAddress, readParams } from './params';
import type { Raster } from './raster';
import { thumbnailAddress } from './samples';
import { loadShowcase, type Showcase } from './showcase';
import { createMockShell, type MockShell } from './shell';
import { installFakeCamera, studioParent, studioWindows } from './studioWindows';
import type { MockStudioWindows } from './commands';
import { localStore } from './store';
import { realClock, type Clock } from './timing';

export interface MockOptions {
  // The page's address, whose parameters shape the stand-in.
  address: string;
  storage?: Pick<Storage, 'getItem' | 'setItem'>;
  clock?: Clock;
  page: MockPage;
  load?: (address: string) => Promise<ArrayBuffer>;
  decode?: (bytes: ArrayBuffer) => Promise<Raster>;
  warn?: (message: string) => void;
}

// An error page is not the file that was asked for.
async function loadAddress(address: string): Promise<ArrayBuffer> {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`${address}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

export interface Mock {
  backend: Backend;
  // The page interfaces of the recording windows this page shows in frames.
  windows: Pick<MockShell, 'connect' | 'disconnect'>;
  emit: (event: string, payload?: Json) => void;
  // The page interface under the client, as the shell's would be.
  invoke: PageApi['invoke'];
}

export function createMock(options: MockOptions): Mock {
  const params = readParams(new URL(options.address).search);
  const load = options.load ?? loadAddress;
  const showcase = params.showcase
    ? loadShowcase(params.showcase, {
      page: options.address, load, decode: options.decode ?? decodeInBrowser, warn: options.warn ?? console.warn,
    })
    : Promise.resolve(null);
  let shown: Showcase | null = null;
  void showcase.then((served) => void (shown = served));
  const shell = createMockShell({
    clock: options.clock ?? realClock, store: localStore(options.storage), params, page: options.page, load, showcase,
  });
  const client = createClient(shell.api, { fetch: shell.fetch });
  const backend: Backend = {
    ...client,
    isMock: true,
    // Thumbnails are pictures the page loads itself, so they must be addresses a browser can load.
    thumbUrl: (_listingId, index) => {
      const entry = shown?.entries[index];
      return (entry && shown?.pictureAddresses.get(entry.path)) ?? thumbnailAddress(index);
    },
  };
  return { backend, windows: shell, emit: (event, payload = null) => shell.events.emit(event, payload), invoke: shell.api.invoke };
}

declare global {
  interface Window {
    __lvMock?: { emit: Mock['emit']; backend: Backend };
  }
}

// The picture the address asks the viewer stage to show, if any.
export function stagedPicture(): string | null {
  return readParams(window.location.search).viewer;
}

// The stand-in for this page, with the console's handle `window.__lvMock`.
export function installMock(): Backend {
  // A recording window in a frame of the stand-in's page talks through that page's stand-in.
  const parent = studioParent(window);
  if (parent) {
    if (parent.label === 'rec-camera') installFakeCamera(window);
    return { ...createClient(parent), isMock: true };
  }
  let studio: MockStudioWindows | null = null;
  const mock = createMock({
    address: window.location.href,
    storage: window.localStorage,
    page: {
      openTab: (address) => void window.open(address, '_blank'),
      newWindowAddress: (paths) => newTabAddress(window.location.href, paths),
      close: () => window.close(),
      setTitle: (title) => void (document.title = title),
      frame: () => ({ x: window.screenX, y: window.screenY, width: window.outerWidth, height: window.outerHeight }),
      screen: () => ({ width: window.screen.width, height: window.screen.height, scale: window.devicePixelRatio || 1 }),
      studio: {
        open: () => studio?.open(), close: () => studio?.close(), draw: (on) => studio?.draw(on), camera: (show) => studio?.camera(show),
      },
    },
  });
  studio = studioWindows(window, mock.windows);
  window.__lvMock = { emit: mock.emit, backend: mock.backend };
  if (readParams(window.location.search).bigPointer) {
    window.addEventListener('pointermove', (e) => mock.emit('studio-pointer', { x: e.clientX, y: e.clientY }));
    document.addEventListener('pointerleave', () => mock.emit('studio-pointer', null));
  }
  return mock.backend;
}

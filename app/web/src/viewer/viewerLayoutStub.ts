// The DOM tests' stage for the viewer: jsdom lays nothing out and has no WebGL, so the stage reports
// a fixed size and the canvas gives no context (the viewer then draws nothing and says so).

import { vi } from 'vitest';

const VIEWPORT = { width: 800, height: 600 };

export function stubViewerLayout(): void {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
    { x: 0, y: 0, left: 0, top: 0, ...VIEWPORT, right: VIEWPORT.width, bottom: VIEWPORT.height, toJSON: () => ({}) });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
}

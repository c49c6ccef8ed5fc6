// The launch picture's fast first view: the core decodes it at a fraction of its size beside the full
// decode, and the page asks for it from its first script, before the window's view has loaded. It
// stands in for the picture until the full picture's tiles are drawn, and is never drawn for a picture
// whose full decode was turned, profiled or sized otherwise, or for another picture.

import type { ImageSummary } from '../backend/records';
import { insideShell, pageApi } from '../shell/pageApi';
import { releaseEarlyFirstView } from './earlyFirstView';

export interface FirstView {
  path: string;
  width: number;
  height: number;
  fullWidth: number;
  fullHeight: number;
  exifOrientation: number;
  iccProfile: string | null;
  colorConverted: boolean;
  pixels: Uint8ClampedArray<ArrayBuffer>;
}

// A little-endian 32-bit length, that many bytes of JSON facts, then the RGBA pixels; null for
// anything else.
export function parseFirstView(body: ArrayBuffer): FirstView | null {
  if (body.byteLength < 4) return null;
  const headLength = new DataView(body).getUint32(0, true);
  if (4 + headLength > body.byteLength) return null;
  let facts: Record<string, unknown>;
  try {
    facts = JSON.parse(new TextDecoder().decode(new Uint8Array(body, 4, headLength))) as Record<string, unknown>;
  } catch {
    return null;
  }
  const { path, width, height, fullWidth, fullHeight, exifOrientation, iccProfile, colorConverted } = facts;
  const whole = (n: unknown): n is number => typeof n === 'number' && Number.isInteger(n) && n > 0;
  if (typeof path !== 'string' || !whole(width) || !whole(height) || !whole(fullWidth) || !whole(fullHeight)
    || !whole(exifOrientation) || (iccProfile !== null && typeof iccProfile !== 'string') || typeof colorConverted !== 'boolean') {
    return null;
  }
  if (body.byteLength - 4 - headLength !== width * height * 4) return null;
  const pixels = new Uint8ClampedArray(body.slice(4 + headLength));
  return { path, width, height, fullWidth, fullHeight, exifOrientation, iccProfile, colorConverted, pixels };
}

// Whether `view` shows the picture `doc` shows, turned, profiled and sized as its full decode.
export function agreesWith(view: FirstView, doc: ImageSummary): boolean {
  return doc.path === view.path && Number(doc.width) === view.fullWidth && Number(doc.height) === view.fullHeight
    && doc.exifOrientation === view.exifOrientation && (doc.iccProfile ?? null) === view.iccProfile
    && doc.colorConverted === view.colorConverted;
}

let asked: Promise<FirstView | null> | null = null;

// The page's first script asks once, in the window that shows the launch picture; outside the
// program there is none.
export function askForFirstView(): void {
  asked ??= (async () => {
    const api = pageApi();
    if (!insideShell() || !api) return null;
    const base = api.convertFileSrc('', 'lv').replace(/\/$/, '');
    try {
      const response = await fetch(`${base}/first-view`);
      return response.ok ? parseFirstView(await response.arrayBuffer()) : null;
    } catch {
      return null;
    }
  })();
}

// The answer, when the first script asked.
export function firstViewAsked(): Promise<FirstView | null> | null {
  return asked;
}

// Once the full picture is drawn, or turned out to differ, the first view is never shown again.
export function firstViewSpent(): void {
  asked = Promise.resolve(null);
  releaseEarlyFirstView();
}

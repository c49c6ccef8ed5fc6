// The browser fallback: the feedback page of the product's site with the whole form in the address's
// fragment, compressed, and cut down until the address is short enough for the system to open.

import type { Draft } from './draft';
import { LOG_MARKER, type Platform } from './diagnostics';

export type Compress = (bytes: Uint8Array) => Promise<Uint8Array>;

// Raw DEFLATE where the webview offers it; without it the fragment carries the plain JSON.
export function browserDeflate(): Compress | null {
  if (typeof CompressionStream === 'undefined') return null;
  return async (bytes) => {
    const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };
}

// Languages other than English have their own page.
export function feedbackPage(site: string, language: string): string {
  return language === 'en' ? `${site}/feedback` : `${site}/${language}/feedback`;
}

export const addressLimit = (platform: Platform) => (platform === 'windows' ? 2000 : 8000);

export interface PagePayload {
  kind: string;
  message: string;
  email: string;
  attach: boolean;
  diagnostics: string;
  // Whether a screenshot is attached: the picture itself stays in the window.
  shot: boolean;
  version: string;
  platform: Platform;
  locale: string;
}

// The diagnostics go along only while "attach" is on: the sheet promises that nothing it does not show
// is sent, the page on the site included.
export function pagePayload(draft: Draft, diagnostics: string, sender: Pick<PagePayload, 'version' | 'platform' | 'locale'>): PagePayload {
  return {
    kind: draft.kind, message: draft.message, email: draft.email, attach: draft.attach, diagnostics: draft.attach ? diagnostics : '',
    shot: draft.screenshot !== null, ...sender,
  };
}

function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export async function pageAddress(page: string, payload: PagePayload, compress: Compress | null): Promise<string> {
  const json = new TextEncoder().encode(JSON.stringify(payload));
  const fragment = compress ? `z${base64Url(await compress(json))}` : `j${base64Url(json)}`;
  return `${page}#feedback=${fragment}`;
}

// The largest n from 0 to max for which `fits` holds, or -1 when none does. The whole value is tried
// first, as it usually fits.
export async function largestFitting(max: number, fits: (n: number) => Promise<boolean>): Promise<number> {
  if (await fits(max)) return max;
  let low = -1;
  let high = max;
  while (high - low > 1) {
    const middle = Math.floor((low + high) / 2);
    if (await fits(middle)) low = middle;
    else high = middle;
  }
  return low;
}

// The diagnostics with only the newest `keep` log lines, the others counted in one line.
export function keepLogLines(diagnostics: string, keep: number): string {
  const lines = diagnostics.split('\n');
  const marker = lines.indexOf(LOG_MARKER);
  if (marker < 0) return diagnostics;
  const log = lines.slice(marker + 1);
  const dropped = log.length - keep;
  if (dropped <= 0) return diagnostics;
  return [...lines.slice(0, marker + 1), `[${dropped} older log lines left out]`, ...log.slice(dropped)].join('\n');
}

export function logLineCount(diagnostics: string): number {
  const lines = diagnostics.split('\n');
  const marker = lines.indexOf(LOG_MARKER);
  return marker < 0 ? 0 : lines.length - marker - 1;
}

// A prefix that does not end in half a surrogate pair.
function prefix(text: string, length: number): string {
  const cut = text.slice(0, length);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}

// Gives up log lines (oldest first), then the end of the diagnostics, then the diagnostics and the end
// of the message, until the address fits.
export async function fittedAddress(page: string, payload: PagePayload, compress: Compress | null, limit: number): Promise<string> {
  const address = (diagnostics: string, message = payload.message) => pageAddress(page, { ...payload, diagnostics, message }, compress);
  const fits = async (diagnostics: string, message?: string) => (await address(diagnostics, message)).length <= limit;

  const lines = logLineCount(payload.diagnostics);
  const kept = await largestFitting(lines, (k) => fits(keepLogLines(payload.diagnostics, k)));
  if (kept >= 0) return address(keepLogLines(payload.diagnostics, kept));

  const shortest = keepLogLines(payload.diagnostics, 0);
  const length = await largestFitting(shortest.length, (n) => fits(prefix(shortest, n)));
  if (length >= 0) return address(prefix(shortest, length));

  const said = await largestFitting(payload.message.length, (n) => fits('', prefix(payload.message, n)));
  return address('', prefix(payload.message, Math.max(0, said)));
}

// Moments the page adds to the core's launch trace, such as a picture first drawn whole: a request
// to the lv: scheme, which notes each name once. Only inside the program; a failed note changes
// nothing.

import { insideShell, pageApi } from '../shell/pageApi';

export function noteMoment(stage: string): void {
  const api = pageApi();
  if (!insideShell() || !api) return;
  const base = api.convertFileSrc('', 'lv').replace(/\/$/, '');
  void fetch(`${base}/moment/${encodeURIComponent(stage)}`).catch(() => undefined);
}

// The diagnostics text the user can copy or attach: the core's own, with the line naming the front
// end's build inserted under its first line.

import type { BuildStamp } from './buildStamp';

export const LOG_MARKER = '--- last log lines ---';

export function buildLine(stamp: BuildStamp): string {
  return `Build: ${stamp.time ?? 'unknown'} · commit ${stamp.commit ?? 'unknown'}`;
}

export function withBuildLine(text: string, stamp: BuildStamp): string {
  const lines = text.split('\n');
  return [lines[0], buildLine(stamp), ...lines.slice(1)].join('\n');
}

// What the core says, or only the version when it cannot say.
export async function diagnosticsText(read: () => Promise<string>, version: string, stamp: BuildStamp): Promise<string> {
  const text = await read().catch(() => `Lorvane ${version}`);
  return withBuildLine(text, stamp);
}

// A crash report travels in the diagnostics: without the attachment it is not sent.
export function attachedText(report: string | null, diagnostics: string): string {
  return report === null ? diagnostics : `${report}\n\n${diagnostics}`;
}

export type Platform = 'macos' | 'windows' | 'linux' | 'unknown';

export function platformOf(userAgent: string): Platform {
  if (/Mac OS X|Macintosh/.test(userAgent)) return 'macos';
  if (/Windows/.test(userAgent)) return 'windows';
  if (/Linux|X11/.test(userAgent)) return 'linux';
  return 'unknown';
}

// The rows of the start screen's "Recent" section, as English texts with their values: the unsaved
// sessions waiting to be restored, the last picture to resume, and the recent files that still fit.

import type { TranslateValues } from '../i18n/localiser';
import type { ResumeRow } from '../main/lastOpened';
import { normalisePath } from '../main/listing';
import { fileNameOf } from '../main/workspace';
import { tKey } from '../i18n/tKey';

// One piece of shown text: an English key with the values for its placeholders, or a name shown as it is.
export type Text = { key: string; values?: TranslateValues } | { plain: string };

// One item of an unsaved session, as crash recovery keeps it.
export interface SessionItem {
  name: string;
  // The file it was opened from; null for a capture or a pasted picture.
  source: string | null;
  annotations: number;
  edited: boolean;
  sourceMissing: boolean;
  sourceChanged: boolean;
}

export interface StartSession {
  id: string;
  items: readonly SessionItem[];
}

const counted = (n: number): Text => ({ key: n === 1 ? tKey('{n} annotation') : tKey('{n} annotations'), values: { n } });

export function sessionTitle(session: StartSession): Text {
  const [first, ...more] = session.items;
  if (!first || first.name === '') return { key: 'Untitled' };
  return more.length > 0 ? { key: '{name} + {n} more', values: { name: first.name, n: more.length } } : { plain: first.name };
}

export function sessionSummary(session: StartSession): Text[] {
  const { items } = session;
  const parts: Text[] = [{ key: 'Unsaved changes' }];
  const annotations = items.reduce((sum, item) => sum + item.annotations, 0);
  if (annotations > 0) parts.push(counted(annotations));
  if (items.some((item) => item.edited)) parts.push({ key: 'edited' });
  if (items.some((item) => item.sourceMissing)) parts.push({ key: 'file missing' });
  else if (items.some((item) => item.sourceChanged)) parts.push({ key: 'file changed' });
  return parts;
}

export const sessionTooltip = (session: StartSession): string => session.items.map((item) => item.source ?? item.name).join('\n');

export function resumeDetail(record: ResumeRow): Text[] {
  const parts: Text[] = [{ key: 'Open when you quit' }];
  if (record.page !== undefined) parts.push({ key: 'Page {n}', values: { n: record.page } });
  if (record.annotations > 0) parts.push(counted(record.annotations));
  return parts;
}

const coversPath = (session: StartSession, path: string): boolean =>
  session.items.some((item) => item.source !== null && normalisePath(item.source) === normalisePath(path));

// The resume row stands unless an unsaved session already brings that picture back.
export const shownResume = (record: ResumeRow | null, sessions: readonly StartSession[]): ResumeRow | null =>
  record && !sessions.some((session) => coversPath(session, record.path)) ? record : null;

// The recent files other than the resumed one, as many as the rows above leave room for.
export function shownRecent(recent: readonly string[], resume: ResumeRow | null, sessions: number): string[] {
  const room = Math.max(2, 5 - (resume ? 1 : 0) - sessions);
  const resumed = resume ? normalisePath(resume.path) : null;
  return recent.filter((path) => normalisePath(path) !== resumed).slice(0, room);
}

export const recentName = (path: string): string => fileNameOf({ path });

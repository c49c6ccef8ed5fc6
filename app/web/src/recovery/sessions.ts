// The sessions left behind by ended processes, as `recovery_list` answers them and the start screen
// and the palette show them.

import type { SessionItem, StartSession } from '../browse/startRows';

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function readItem(item: Record<string, unknown>): SessionItem {
  const { sourcePath, fileName, annotationCount } = item;
  return {
    name: typeof fileName === 'string' ? fileName : '',
    source: typeof sourcePath === 'string' && sourcePath !== '' ? sourcePath : null,
    annotations: typeof annotationCount === 'number' && annotationCount > 0 ? annotationCount : 0,
    edited: item.edited === true,
    sourceMissing: item.sourceMissing === true,
    sourceChanged: item.sourceChanged === true,
  };
}

export function readSessions(answer: unknown): StartSession[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(isRecord).flatMap(({ id, items }) =>
    typeof id === 'string' && id !== '' ? [{ id, items: Array.isArray(items) ? items.filter(isRecord).map(readItem) : [] }] : []);
}

// Whether an edit runs through the core: the picture turned a quarter, and the turned picture's
// first tile fetched. The turned picture is a scratch copy and is closed whatever happens.

import type { ImageSummary } from '../backend/records';
import { editResultOf } from '../edit/editTools';
import type { EditOp } from '../edit/operations';
import { tiledPicture } from '../viewer/tiles';
import type { FetchTile } from './transport';

export interface EditCalls {
  editImage(docId: number, op: EditOp): Promise<unknown>;
  closeImage(docId: number): Promise<unknown>;
  fetchTile: FetchTile;
}

export interface EditResult {
  ms: number;
  width: number;
  height: number;
  derived: boolean;
  tileBytes: number;
}

export async function checkEdit(summary: ImageSummary, calls: EditCalls, now: () => number): Promise<EditResult> {
  const started = now();
  const answer = await calls.editImage(Number(summary.docId), { op: 'rotate', quarterTurns: 1 });
  const ms = now() - started;
  const result = editResultOf(answer);
  if (!result) throw new Error('the edit answered no picture');
  const turned = result.summary;
  try {
    const picture = tiledPicture(turned);
    if (!picture) throw new Error('the turned picture has no tiles');
    const tile = await calls.fetchTile(picture.docId, picture.levels.length - 1, 0, 0);
    const { width, height } = picture;
    if (width !== summary.height || height !== summary.width) {
      throw new Error(`rotated size ${width}x${height}, expected ${String(summary.height)}x${String(summary.width)}`);
    }
    return { ms, width, height, derived: turned.derived === true, tileBytes: tile.length };
  } finally {
    void calls.closeImage(result.docId).catch(() => undefined);
  }
}

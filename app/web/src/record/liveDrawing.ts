// The live drawing overlay's model apart from its view: the stand-in picture it draws over, how the
// bar's style reaches the editor, the boxes the core blurs, and what the other windows are told about
// the selection.

import type { ImageSummary, Json } from '../backend/records';
import type { Annotator } from '../annotate/editor/annotator';
import { sizeKeyOf } from '../annotate/editor/sizes';
import { parseToolStyle, type ToolId, type ToolStyle } from '../annotate/editor/style';
import type { Annotation } from '../annotate/geometry/types';
import type { Box } from './bubbleGeometry';

const TOOLS: readonly ToolId[] = ['select', 'arrow', 'text', 'shape', 'pen', 'redact', 'marker', 'stamp'];

// The overlay's own size stands in for a picture: annotation coordinates are its CSS pixels.
export function livePicture(width: number, height: number): ImageSummary {
  return {
    docId: -1, path: '', fileName: 'live', format: 'live', fileSize: 0, width, height, tileSize: 256,
    levels: [{ width, height, cols: 1, rows: 1 }], exifOrientation: 1, iccProfile: null, colorConverted: false,
    sourceBitDepth: 8, hasAlpha: true, timings: { decodeMs: 0, orientMs: 0, colorMs: 0, pyramidMs: 0, totalMs: 0 },
    memoryBytes: 0, fromCache: false, derived: false,
  };
}

export interface LiveStyle {
  tool: ToolId;
  style: ToolStyle;
  emoji: string | null;
}

export function readLiveStyle(payload: unknown): LiveStyle | null {
  const p = payload as Record<string, unknown> | null;
  if (typeof p !== 'object' || p === null || !TOOLS.includes(p.tool as ToolId)) return null;
  const style = parseToolStyle(JSON.stringify(p.style ?? null));
  return { tool: p.tool as ToolId, style, emoji: typeof p.emoji === 'string' ? p.emoji : null };
}

// Only the fields that differ: a field set again to its own value would restyle the selection.
export function styleChanges(current: ToolStyle, next: ToolStyle): Partial<ToolStyle> {
  const changes: Partial<Record<keyof ToolStyle, unknown>> = {};
  for (const key of Object.keys(next) as (keyof ToolStyle)[]) {
    if (JSON.stringify(current[key]) !== JSON.stringify(next[key])) changes[key] = next[key];
  }
  return changes as Partial<ToolStyle>;
}

export function applyLiveStyle(editor: Annotator, live: LiveStyle): void {
  if (live.tool === 'stamp' && live.emoji !== null) {
    const armed = editor.tool === 'stamp' && editor.stampItem?.type === 'emoji' && editor.stampItem.glyph === live.emoji;
    if (!armed) editor.armStamp({ type: 'emoji', glyph: live.emoji });
  } else if (editor.tool !== live.tool) {
    editor.setTool(live.tool);
  }
  const changes = styleChanges(editor.style, live.style);
  if (Object.keys(changes).length) editor.setStyle(changes);
}

// The redactions' boxes (and the one being drawn), which the core blurs behind the overlay.
export function blurBoxes(annotations: readonly Annotation[], draft: Annotation | null): Box[] {
  const list = draft ? [...annotations, draft] : annotations;
  return list.flatMap((a) => {
    if (a.kind !== 'redaction') return [];
    const { x, y, width, height } = a.bounds;
    return [{ x: Math.min(x, x + width), y: Math.min(y, y + height), w: Math.abs(width), h: Math.abs(height) }];
  });
}

// The first selected annotation that has a size, for the bar's size button.
export function selectionForBar(selected: readonly Annotation[], unit: number): Json {
  for (const item of selected) {
    const size = sizeKeyOf(item, unit);
    if (size) return { item: item as unknown as Json, size };
  }
  return null;
}

// The picture's pointer input for the annotation editor: what a press starts with each tool (a draw,
// a move, a handle drag or a marquee), how the drag follows the pointer, and what release commits.

import { topmostHit, marqueeHits } from '../geometry/hit';
import { applyHandleDrag, translateAnnotation, type DragRecord } from '../geometry/drag';
import { handleAt, selectionFrame, selectionHandles, selectionPivot, type Handle } from '../geometry/selection';
import { rectFromPoints } from '../geometry/shapes';
import { newAnnotationId, type Annotation, type Point, type Rect } from '../geometry/types';
import { dist } from '../geometry/vec';
import type { Annotator } from './annotator';
import { drawn, hasSize, type DrawingTool } from './drawing';
import { clipToPicture, keepRedactionInside } from './placement';
import { scaledAndTurned } from './transform';
import { pixelMarqueeRect, pixelSelectionAtRelease } from './pixelMarquee';

export interface Modifiers {
  // The view scale: screen pixels per picture pixel.
  scale: number;
  shift: boolean;
  alt: boolean;
  mod: boolean;
}

// Picture pixels around a recognised word's box.
export const WORD_REACH = 2;
// Screen pixels.
export const SELECT_REACH = 6;
export const GRAB_REACH = 4;
export const DRAG_THRESHOLD = 3;

type Drag =
  | { kind: 'move'; start: Point; base: readonly Annotation[]; ids: readonly string[]; before: readonly string[]; duplicate: boolean; started: boolean }
  | { kind: 'handle'; handle: Handle; record: DragRecord }
  | { kind: 'marquee'; start: Point; base: readonly string[]; started: boolean; pixel: boolean; additive: boolean; rect: Rect | null; caught: number }
  | { kind: 'draw'; tool: DrawingTool; id: string; points: Point[] }
  | { kind: 'gesture'; base: readonly Annotation[]; ids: ReadonlySet<string>; pivot: Point }
  | { kind: 'words' }
  | { kind: 'lift'; start: Point; started: boolean };

const DRAWING: ReadonlySet<string> = new Set(['arrow', 'shape', 'pen', 'redact']);
const GRABBING: ReadonlySet<string> = new Set(['arrow', 'shape', 'pen', 'redact', 'marker', 'stamp']);

export class PointerTool {
  private drag: Drag | null = null;
  private last: { p: Point; m: Modifiers } | null = null;

  constructor(private readonly editor: Annotator, private readonly live = false) {}

  private visible(): readonly Annotation[] {
    return this.editor.annotationsHidden ? [] : this.editor.annotations;
  }

  private handleUnder(p: Point, scale: number): Handle | null {
    const selected = this.editor.selected;
    return selected.length ? handleAt(selectionHandles(selected, scale, this.editor.measure), p, scale) : null;
  }

  private hitUnder(p: Point, reach: number, scale: number): Annotation | null {
    return topmostHit(this.visible(), p, reach / scale, this.editor.measure);
  }

  down(p: Point, m: Modifiers): void {
    const e = this.editor;
    if (e.editor && e.tool !== 'text') return;
    this.drag = null;
    if (e.tool === 'text') {
      const text = this.hitUnder(p, SELECT_REACH, m.scale);
      if (text?.kind === 'text') e.editText(text.id);
      else e.openNewText(p);
      return;
    }
    if (e.tool !== 'select' && !GRABBING.has(e.tool)) return;
    const reach = e.tool === 'select' ? SELECT_REACH : GRAB_REACH;
    const pixels = e.tool === 'select' && e.pixelAllowed && e.docSize !== null;
    if (!(pixels && m.mod) && this.grab(p, m, reach)) return;
    const lifted = e.tool === 'select' && !m.alt && !m.shift && !m.mod ? e.pixelSelection : null;
    if (lifted && p.x >= lifted.x && p.y >= lifted.y && p.x <= lifted.x + lifted.width && p.y <= lifted.y + lifted.height) {
      this.drag = { kind: 'lift', start: p, started: false };
      return;
    }
    const words = e.tool === 'select' ? e.textLayer : null;
    if (words && !m.shift && !m.mod && words.hit(p, WORD_REACH)) {
      e.select([]);
      words.down(p);
      this.drag = { kind: 'words' };
      return;
    }
    words?.miss();
    if (e.tool === 'select') {
      const pixel = pixels && (m.mod || m.alt);
      const base = m.shift && !pixel ? e.selectedIds : [];
      if (base.length === 0) e.select([]);
      e.clearPixelSelection();
      this.drag = { kind: 'marquee', start: p, base, started: false, pixel, additive: base.length > 0, rect: null, caught: 0 };
      return;
    }
    e.select([]);
    if (e.tool === 'marker') e.add(e.markerAt(p));
    else if (e.tool === 'stamp' && e.stampItem) e.add(e.stampAnnotation(e.stampItem, p));
    else if (DRAWING.has(e.tool)) this.drag = { kind: 'draw', tool: e.tool as DrawingTool, id: newAnnotationId(), points: [p] };
  }

  // A handle of the selection or an annotation within reach: a handle drag or a move starts.
  private grab(p: Point, m: Modifiers, reach: number): boolean {
    const e = this.editor;
    const handle = this.handleUnder(p, m.scale);
    if (handle) {
      const selected = e.selected;
      this.drag = {
        kind: 'handle', handle,
        record: {
          list: e.annotations, ids: new Set(e.selectedIds), frame: selectionFrame(selected, e.measure),
          pivot: selectionPivot(selected, e.measure), start: p, shift: m.shift,
        },
      };
      e.setDragging(true);
      return true;
    }
    const hit = this.hitUnder(p, reach, m.scale);
    if (!hit) return false;
    const before = e.selectedIds;
    const selected = before.includes(hit.id);
    if (e.tool === 'select' && m.shift) {
      if (selected) {
        e.select(e.selectedIds.filter((id) => id !== hit.id));
        return true;
      }
      e.select([...e.selectedIds, hit.id]);
    } else if (!selected || m.shift) {
      e.select([hit.id]);
    }
    this.drag = { kind: 'move', start: p, base: e.annotations, ids: e.selectedIds, before, duplicate: m.alt, started: false };
    return true;
  }

  move(p: Point, m: Modifiers): void {
    const e = this.editor;
    const drag = this.drag;
    if (!drag) return;
    this.last = { p, m };
    switch (drag.kind) {
      case 'move': {
        if (!drag.started) {
          if (dist(p, drag.start) * m.scale < DRAG_THRESHOLD) return;
          drag.started = true;
          e.setDragging(true);
          if (drag.duplicate) {
            const copies = drag.base.filter((a) => drag.ids.includes(a.id)).map((a) => ({ ...a, id: newAnnotationId() }));
            drag.base = [...drag.base, ...copies];
            drag.ids = copies.map((a) => a.id);
          }
        }
        const ids = new Set(drag.ids);
        const dx = p.x - drag.start.x;
        const dy = p.y - drag.start.y;
        e.showPreview(drag.base.map((a) => (ids.has(a.id) ? keepRedactionInside(translateAnnotation(a, dx, dy), e.docSize) : a)), drag.ids);
        return;
      }
      case 'handle': {
        drag.record = { ...drag.record, shift: m.shift };
        const moved = applyHandleDrag(drag.handle, drag.record, p);
        const clipped = (a: Annotation) => (a.kind === 'redaction' ? { ...a, bounds: clipToPicture(a.bounds, e.docSize) } : a);
        e.showPreview(drag.handle.kind === 'resize' ? moved.map(clipped) : moved);
        return;
      }
      case 'marquee': {
        if (!drag.started && dist(p, drag.start) * m.scale < DRAG_THRESHOLD) return;
        drag.started = true;
        const picture = e.docSize;
        const onPicture = picture && (drag.pixel || (m.shift && !drag.additive));
        const rect = onPicture ? pixelMarqueeRect(drag.start, p, m.shift, picture) : rectFromPoints(drag.start, p);
        drag.rect = rect;
        e.setMarquee(rect, drag.pixel && m.mod ? 'ellipse' : 'rect');
        if (drag.pixel) return;
        const hits = marqueeHits(this.visible(), rect, e.measure);
        drag.caught = hits.length;
        e.select([...new Set([...drag.base, ...hits])]);
        return;
      }
      case 'words':
        e.textLayer?.move(p);
        return;
      case 'lift':
        if (!drag.started) {
          if (dist(p, drag.start) * m.scale < DRAG_THRESHOLD) return;
          drag.started = true;
          e.pixelLift?.();
          return;
        }
        // The lifted layer landed while the pointer is still down: the drag moves it from the press.
        if (e.pixelSelection === null && e.selectedIds.length === 1) {
          this.drag = { kind: 'move', start: drag.start, base: e.annotations, ids: e.selectedIds, before: e.selectedIds, duplicate: false, started: true };
          e.setDragging(true);
          this.move(p, m);
        }
        return;
      case 'draw':
        drag.points.push(p);
        e.setDraft(drawn({ tool: drag.tool, id: drag.id, style: e.style, unit: e.unit, points: drag.points, shift: m.shift, picture: e.docSize, live: this.live }));
    }
  }

  // Shift, Control or Alt pressed or released mid-drag: the drag is taken again at the last position.
  modifiersChanged(m: Pick<Modifiers, 'shift' | 'alt' | 'mod'>): void {
    if (this.last && this.drag && this.drag.kind !== 'gesture') this.move(this.last.p, { ...this.last.m, ...m });
  }

  up(p: Point, m: Modifiers): void {
    const drag = this.drag;
    if (!drag) return;
    this.move(p, m);
    this.drag = null;
    const e = this.editor;
    switch (drag.kind) {
      case 'move':
        if (drag.started) e.commitPreview();
        return;
      case 'handle':
        e.commitPreview();
        return;
      case 'marquee': {
        e.setMarquee(null);
        const picture = e.docSize;
        if (!drag.rect || !picture || !e.pixelAllowed) return;
        const pixels = pixelSelectionAtRelease({
          rect: drag.rect, moved: dist(p, drag.start) * m.scale, additive: drag.additive, pixelMarquee: drag.pixel, modNow: m.mod,
          caught: drag.caught, picture,
        });
        if (!pixels) return;
        e.select([]);
        e.setPixelSelection(pixels.rect, pixels.shape);
        return;
      }
      case 'words':
        e.textLayer?.up(p);
        return;
      case 'lift':
        return;
      case 'draw': {
        const draft = e.draft;
        e.setDraft(null);
        if (draft && hasSize(draft)) e.add(draft);
      }
    }
  }

  cancel(): boolean {
    const drag = this.drag;
    if (!drag) return false;
    this.drag = null;
    const e = this.editor;
    if (drag.kind === 'move' || drag.kind === 'handle' || drag.kind === 'gesture') {
      e.showPreview(null, drag.kind === 'move' ? drag.before : undefined);
      e.setDragging(false);
    }
    if (drag.kind === 'marquee') {
      e.setMarquee(null);
      e.select(drag.base);
    }
    if (drag.kind === 'draw') e.setDraft(null);
    if (drag.kind === 'words') e.textLayer?.cancel();
    return true;
  }

  // Two fingers on a selection scale and turn it about its pivot.
  gestureStart(): void {
    const e = this.editor;
    const selected = e.selected;
    if (!selected.length) return;
    this.drag = { kind: 'gesture', base: e.annotations, ids: new Set(e.selectedIds), pivot: selectionPivot(selected, e.measure) };
    e.setDragging(true);
  }

  gestureUpdate(scale: number, degrees: number): void {
    const drag = this.drag;
    if (drag?.kind === 'gesture') this.editor.showPreview(scaledAndTurned(drag.base, drag.ids, drag.pivot, scale, degrees));
  }

  gestureEnd(): void {
    if (this.drag?.kind !== 'gesture') return;
    this.drag = null;
    this.editor.commitPreview();
  }

  get running(): boolean {
    return this.drag !== null;
  }

  hover(p: Point, m: Modifiers): string | null {
    const e = this.editor;
    if (e.tool !== 'select' && !GRABBING.has(e.tool)) return null;
    const handle = this.handleUnder(p, m.scale);
    if (handle) return handle.cursor;
    return this.hitUnder(p, e.tool === 'select' ? SELECT_REACH : GRAB_REACH, m.scale) ? 'move' : null;
  }

  doubleClick(p: Point, m: Modifiers): boolean {
    const e = this.editor;
    if (e.tool !== 'select' && !GRABBING.has(e.tool)) return false;
    const handle = this.handleUnder(p, m.scale);
    if (handle?.kind === 'bend') {
      e.straightenSelected();
      return true;
    }
    const hit = this.hitUnder(p, SELECT_REACH, m.scale);
    if (hit?.kind !== 'text') return false;
    e.editText(hit.id);
    return true;
  }

  contextMenu(p: Point, m: Modifiers): string | null {
    const e = this.editor;
    const hit = this.hitUnder(p, SELECT_REACH, m.scale);
    if (!hit) return null;
    if (!e.selectedIds.includes(hit.id)) {
      e.setTool('select');
      e.select([hit.id]);
    }
    return hit.id;
  }
}

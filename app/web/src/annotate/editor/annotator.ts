// The annotation editor of one window, without a view: the document's history, the tool and its style,
// the selection, the draft being drawn, the text being edited, and every operation on them. Views
// subscribe to it; pointer and key handlers call its operations.

import type { ImageSummary } from '../../backend/records';
import { t } from '../../i18n';
import type { PointMap } from '../geometry/editMap';
import { selectionPivot } from '../geometry/selection';
import { translateAnnotation } from '../geometry/drag';
import { estimateMeasure, isLineEdit, isLinkNote, newAnnotationId, type PdfLine, ROTATABLE, withRotation, type Annotation, type Color, type Measure, type Point, type Rect } from '../geometry/types';
import { clipboardText, isPngData, readClipboardText } from './clipboard';
import { commit, goToStep, guardedDrop, historyOf, redo, replacePresent, timeline, undo, EMPTY_STATE, type DocState, type History, type Timeline } from './history';
import { nextStepNumber, renumberMarkers, withNextStep, withStepNumber, FIRST_STEP, LAST_STEP } from './markers';
import { copiesMoved, keepRedactionInside, pastedCopies, shiftInside, type Size } from './placement';
import { restyle, styleOf } from './restyle';
import { dimension, pictureUnit } from './sizes';
import { producedBy, referencedDocIds, stateAfterEdit, type ImageEditOptions } from './imageEdit';
import { scaledAndTurned } from './transform';
import type { PixelShape } from './pixelMarquee';
import { DEFAULT_STYLE, STAMPS, writeToolStyle, type SizeKey, type StampKey, type ToolId, type ToolStyle } from './style';

export type GuardAnswer = 'cancel' | 'fork' | 'continue';
export type FutureGuard = (dropped: number) => Promise<GuardAnswer>;
export type StampItem = { type: 'stamp'; stamp: StampKey } | { type: 'emoji'; glyph: string };
export type Arrangement = 'front' | 'back' | 'forward' | 'backward';

export interface TextEdit {
  // The text being changed, or null for a new one.
  id: string | null;
  anchor: Point;
  content: string;
  size: number;
  color: Color;
  outline: Color;
  rotation: number;
  background: Color | null;
  // Set while a line of a PDF page is retyped: the line as the page had it.
  line?: PdfLine;
  // The part of the content selected when the field opens; the end of the text when absent.
  selection?: { start: number; end: number };
  // Answers from an editor that has since been replaced are told apart by it.
  key: number;
}

// A line of a PDF page read for retyping: where and how its text stands, and where the caret goes.
export interface LinePick {
  line: PdfLine;
  size: number;
  color: Color;
  // The top left of the first text line: x where the text starts, y = baseline − 0.8 × size.
  at: Point;
  caret: number;
  word: { start: number; end: number };
}

const CLEAR: Color = { r: 0, g: 0, b: 0, a: 0 };

export interface AnnotatorHost {
  now(): number;
  measure: Measure;
  // Opens a state of this document in a new window.
  fork(state: DocState): void;
  storeStyle(style: ToolStyle): void;
}

// The picture's recognised words, handed in by the edit tools: a press near a word selects words
// instead of starting a marquee. Points in picture pixels, reach in picture pixels.
export interface TextLayer {
  hit(p: Point, reach: number): boolean;
  down(p: Point): void;
  move(p: Point): void;
  up(p: Point): void;
  cancel(): void;
  // A press that selected no words clears the selected ones.
  miss(): void;
}

export const NUDGE_MERGE_MS = 600;

// Pictures that are not still: a PDF page, a recording's live view, animations and videos.
export const MOVING_FORMATS: ReadonlySet<string> = new Set(['pdf', 'live', 'gif', 'apng', 'video']);

const defaultHost: AnnotatorHost = {
  now: () => Date.now(),
  measure: estimateMeasure,
  fork: () => undefined,
  storeStyle: writeToolStyle,
};

const sameList = (a: readonly Annotation[], b: readonly Annotation[]) => a === b || JSON.stringify(a) === JSON.stringify(b);

export class Annotator {
  private h: History = historyOf(EMPTY_STATE);
  // The list as a running move or handle drag shows it, before it is committed.
  private preview: readonly Annotation[] | null = null;
  private guard: FutureGuard | null = null;
  private asking = false;
  private lastNudge: { at: number; list: readonly Annotation[] } | null = null;
  private copied: { text: string; count: number } | null = null;
  private queued: TextEdit | null = null;
  private editKeys = 0;
  private storedNextStep = FIRST_STEP;
  private opened: ImageSummary | null = null;
  private readonly listeners = new Set<() => void>();

  tool: ToolId = 'select';
  style: ToolStyle;
  stampItem: StampItem | null = null;
  selectedIds: readonly string[] = [];
  draft: Annotation | null = null;
  editor: TextEdit | null = null;
  marquee: Rect | null = null;
  marqueeShape: PixelShape = 'rect';
  // Pixels the edits can be limited to, in whole picture pixels; not offered on every picture.
  pixelSelection: Rect | null = null;
  pixelShape: PixelShape = 'rect';
  pixelAllowed = true;
  textLayer: TextLayer | null = null;
  // Lifts the selected pixels into a picture layer (the edit tools hand it in).
  pixelLift: (() => void) | null = null;
  annotationsHidden = false;
  textBackground: Color | null = null;
  dragging = false;
  viewScale = 1;
  // The picture point at the middle of the view, where pastes land.
  viewCentre: Point | null = null;

  constructor(private readonly host: AnnotatorHost = defaultHost, style: ToolStyle = DEFAULT_STYLE) {
    this.style = style;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(): void {
    for (const listener of this.listeners) listener();
  }

  get annotations(): readonly Annotation[] {
    return this.preview ?? this.h.present.list;
  }

  get selected(): Annotation[] {
    const ids = new Set(this.selectedIds);
    return this.annotations.filter((a) => ids.has(a.id));
  }

  get displayDoc(): ImageSummary | null {
    return this.h.present.image ?? this.opened;
  }

  // The shown picture is an edit's result rather than the opened one.
  get imageEdited(): boolean {
    return this.h.present.image !== null;
  }

  get docSize(): Size | null {
    const doc = this.displayDoc;
    return doc ? { width: Number(doc.width) || 0, height: Number(doc.height) || 0 } : null;
  }

  get unit(): number {
    return pictureUnit(this.docSize);
  }

  get measure(): Measure {
    return this.host.measure;
  }

  // The crop tool keeps a draft of the crop open on a picture for as long as it is in hand.
  get isEditing(): boolean {
    return this.editor !== null || this.dragging || (this.tool === 'crop' && this.displayDoc !== null);
  }

  get canUndo(): boolean {
    return this.h.past.length > 0;
  }

  get canRedo(): boolean {
    return this.h.future.length > 0;
  }

  get timeline(): Timeline {
    return timeline(this.h);
  }

  get nextStep(): number {
    return nextStepNumber(this.h.present.list, this.storedNextStep);
  }

  // --- history

  setFutureGuard(guard: FutureGuard | null): void {
    this.guard = guard;
  }

  undo(): void {
    this.moveInHistory(undo(this.h));
  }

  redo(): void {
    this.moveInHistory(redo(this.h));
  }

  goToStep(n: number): void {
    this.moveInHistory(goToStep(this.h, n));
  }

  // Any state of the timeline opened in a new window, this history untouched.
  forkStep(n: number): void {
    const state = this.timeline.states[n];
    if (state) this.host.fork(state);
  }

  private moveInHistory(next: History): void {
    if (next === this.h || this.isEditing) return;
    this.h = next;
    this.keepSelectionValid();
    this.emit();
  }

  snapshot(): History {
    return this.h;
  }

  // Another document's history (or a fresh one) takes the place of this one.
  restore(history: History, opened: ImageSummary | null): void {
    this.h = history;
    this.opened = opened;
    this.preview = null;
    this.selectedIds = [];
    this.draft = null;
    this.editor = null;
    this.queued = null;
    this.marquee = null;
    this.pixelSelection = null;
    this.dragging = false;
    this.lastNudge = null;
    this.storedNextStep = FIRST_STEP;
    this.emit();
  }

  reset(): void {
    this.restore(historyOf(EMPTY_STATE), this.opened);
  }

  // Every change of the document goes through here: markers renumbered, one history state, and the
  // question first when it would drop states a jump back left behind.
  private changeList(list: readonly Annotation[], select?: readonly string[]): void {
    const next = renumberMarkers(this.h.present.list, list);
    if (sameList(next, this.h.present.list)) return;
    this.commitState({ ...this.h.present, list: next }, select);
  }

  private commitState(state: DocState, select?: readonly string[]): void {
    const dropped = guardedDrop(this.h);
    if (dropped > 0 && this.guard) {
      if (this.asking) return;
      this.asking = true;
      const before = this.h;
      const settle = (answer: GuardAnswer) => {
        this.asking = false;
        if (this.h !== before) return;
        if (answer === 'continue') this.apply(state, select);
        else if (answer === 'fork') this.host.fork(state);
        this.emit();
      };
      this.guard(dropped).then(settle, () => settle('cancel'));
      return;
    }
    this.apply(state, select);
  }

  private apply(state: DocState, select?: readonly string[]): void {
    this.h = commit(this.h, state);
    if (select) this.selectedIds = select;
    this.keepSelectionValid();
    this.emit();
  }

  private keepSelectionValid(): void {
    const ids = new Set(this.selectedIds);
    this.selectedIds = this.annotations.filter((a) => ids.has(a.id)).map((a) => a.id);
  }

  // --- the crop (the crop tool edits its draft)

  get crop(): Rect | null {
    return this.h.present.crop;
  }

  // One history step, and only when the crop differs from the current one; null removes it.
  setCrop(crop: Rect | null): void {
    if (JSON.stringify(crop) === JSON.stringify(this.h.present.crop)) return;
    this.commitState({ ...this.h.present, crop });
  }

  // --- edits of the picture

  applyImageEdit(image: ImageSummary, map: PointMap | null, options: ImageEditOptions = {}): void {
    const added = (options.annotations ?? []).map((a) => a.id);
    this.commitState(stateAfterEdit(this.h.present, image, map, options, this.measure), added.length ? added : undefined);
  }

  // Undoes the last step when it was the one that made that picture.
  undoImageEdit(docId: number): void {
    if (producedBy(this.h, docId)) this.undo();
  }

  get referencedDocIds(): number[] {
    return referencedDocIds(this.h);
  }

  // --- pixel selection

  setPixelSelection(rect: Rect, shape: PixelShape): void {
    if (!this.pixelAllowed) return;
    this.pixelSelection = rect;
    this.pixelShape = shape;
    this.emit();
  }

  clearPixelSelection(): void {
    if (this.pixelSelection === null) return;
    this.pixelSelection = null;
    this.emit();
  }

  setPixelAllowed(allowed: boolean): void {
    if (allowed === this.pixelAllowed) return;
    this.pixelAllowed = allowed;
    if (!allowed) this.pixelSelection = null;
    this.emit();
  }

  setTextLayer(layer: TextLayer | null): void {
    this.textLayer = layer;
  }

  setPixelLift(lift: (() => void) | null): void {
    this.pixelLift = lift;
  }

  // --- tool and style

  setTool(tool: ToolId): void {
    if (tool !== 'select') {
      this.annotationsHidden = false;
      this.selectedIds = [];
      this.pixelSelection = null;
    }
    this.tool = tool;
    this.emit();
  }

  setStyle(patch: Partial<ToolStyle>): void {
    this.style = { ...this.style, ...patch };
    this.host.storeStyle(this.style);
    const ids = new Set(this.selectedIds);
    if (ids.size) this.changeList(this.h.present.list.map((a) => (ids.has(a.id) ? restyle(a, patch, this.style, this.unit) : a)));
    this.emit();
  }

  get selectionStyle(): ToolStyle | null {
    const first = this.selected[0];
    return first ? styleOf(first, this.style, this.unit) : null;
  }

  // --- selection

  select(ids: readonly string[]): void {
    const wanted = new Set(ids);
    this.selectedIds = this.annotations.filter((a) => wanted.has(a.id)).map((a) => a.id);
    const first = this.selected[0];
    if (first) this.style = styleOf(first, this.style, this.unit);
    this.emit();
  }

  selectAll(): void {
    this.tool = 'select';
    this.select(this.annotations.filter((a) => !isLinkNote(a)).map((a) => a.id));
  }

  deleteSelected(): void {
    const ids = new Set(this.selectedIds);
    if (ids.size) this.changeList(this.h.present.list.filter((a) => !ids.has(a.id)), []);
  }

  duplicateSelected(): void {
    const copies = copiesMoved(this.selected, 2 * this.unit, 2 * this.unit, this.docSize);
    if (copies.length) this.changeList([...this.h.present.list, ...copies], copies.map((a) => a.id));
  }

  arrange(where: Arrangement): void {
    const ids = new Set(this.selectedIds);
    const list = [...this.h.present.list];
    const chosen = list.filter((a) => ids.has(a.id));
    const others = list.filter((a) => !ids.has(a.id));
    if (where === 'front') return this.changeList([...others, ...chosen]);
    if (where === 'back') return this.changeList([...chosen, ...others]);
    const step = (i: number, j: number) => {
      if (ids.has(list[i].id) && !ids.has(list[j].id)) [list[i], list[j]] = [list[j], list[i]];
    };
    if (where === 'forward') for (let i = list.length - 2; i >= 0; i--) step(i, i + 1);
    else for (let i = 1; i < list.length; i++) step(i, i - 1);
    this.changeList(list);
  }

  updateSelected(change: (a: Annotation) => Annotation): void {
    const ids = new Set(this.selectedIds);
    this.changeList(this.h.present.list.map((a) => (ids.has(a.id) ? change(a) : a)));
  }

  // Arrow keys: a run of nudges less than 600 ms apart is one undo step.
  nudge(dx: number, dy: number): void {
    if (!this.selectedIds.length || this.isEditing) return;
    const ids = new Set(this.selectedIds);
    const moved = this.h.present.list.map((a) => (ids.has(a.id) ? keepRedactionInside(translateAnnotation(a, dx, dy), this.docSize) : a));
    const now = this.host.now();
    const last = this.lastNudge;
    if (last && now - last.at < NUDGE_MERGE_MS && last.list === this.h.present.list) {
      this.h = replacePresent(this.h, { ...this.h.present, list: moved });
      this.emit();
    } else {
      const before = this.h;
      this.changeList(moved);
      // Nothing moved, or the future guard holds the step back: a later nudge must not merge into a
      // present it never made.
      if (this.h === before) {
        this.lastNudge = null;
        return;
      }
    }
    this.lastNudge = { at: now, list: this.h.present.list };
  }

  private transformSelected(factor: number, degrees: number): void {
    const selected = this.selected;
    if (!selected.length) return;
    this.changeList(scaledAndTurned(this.h.present.list, new Set(this.selectedIds), selectionPivot(selected, this.measure), factor, degrees));
  }

  rotateSelected(degrees: number): void {
    this.transformSelected(1, degrees);
  }

  scaleSelected(factor: number): void {
    this.transformSelected(factor, 0);
  }

  resetRotation(): void {
    this.updateSelected((a) => (ROTATABLE.has(a.kind) ? withRotation(a, 0) : a));
  }

  straightenSelected(): void {
    this.updateSelected((a) => {
      if (a.kind !== 'arrow' || !a.via) return a;
      const { via: _, ...rest } = a;
      return rest;
    });
  }

  // --- adding and removing

  armStamp(item: StampItem): void {
    this.stampItem = item;
    this.setTool('stamp');
  }

  emojiPlacedSize(size: SizeKey): number {
    return dimension('emoji', size, this.unit);
  }

  // A stamp or emoji placed at a point: selected, with the select tool.
  place(item: StampItem, at: Point, size: SizeKey = this.style.size): void {
    const a = this.stampAnnotation(item, at, size);
    this.annotationsHidden = false;
    this.tool = 'select';
    this.changeList([...this.h.present.list, a], [a.id]);
  }

  stampAnnotation(item: StampItem, at: Point, size: SizeKey = this.style.size): Annotation {
    const id = newAnnotationId();
    if (item.type === 'emoji') return { id, kind: 'emoji', center: at, size: this.emojiPlacedSize(size), glyph: item.glyph, outline: this.style.outline };
    const stamp = STAMPS.find((s) => s.key === item.stamp) ?? STAMPS[0];
    return {
      id, kind: 'stamp', position: at, symbol: stamp.symbol, color: stamp.color, radius: dimension('stamp', size, this.unit),
      label: t(stamp.label), outline: this.style.outline,
    };
  }

  markerAt(at: Point): Annotation {
    return {
      id: newAnnotationId(), kind: 'marker', position: at, number: this.nextStep, color: this.style.color,
      radius: dimension('marker', this.style.size, this.unit), outline: this.style.outline,
    };
  }

  add(a: Annotation): void {
    this.changeList([...this.h.present.list, a]);
  }

  insertAnnotations(list: readonly Annotation[], select = true): void {
    if (!list.length) return;
    this.annotationsHidden = false;
    if (select) this.tool = 'select';
    this.changeList([...this.h.present.list, ...list], select ? list.map((a) => a.id) : undefined);
  }

  clear(): void {
    this.changeList(this.h.present.list.filter(isLinkNote), []);
  }

  setAnnotationsHidden(hidden: boolean): void {
    this.annotationsHidden = hidden;
    if (hidden) {
      this.selectedIds = [];
      this.draft = null;
    }
    this.emit();
  }

  // --- step markers

  setNextStep(n: number): void {
    if (this.h.present.list.some((a) => a.kind === 'marker')) this.changeList(withNextStep(this.h.present.list, n));
    else {
      this.storedNextStep = Math.min(LAST_STEP, Math.max(FIRST_STEP, Math.round(n)));
      this.emit();
    }
  }

  setStepNumber(id: string, n: number): void {
    this.changeList(withStepNumber(this.h.present.list, id, n));
  }

  // --- drags (the pointer handler runs them)

  setDraft(draft: Annotation | null): void {
    this.draft = draft;
    this.emit();
  }

  setMarquee(rect: Rect | null, shape: PixelShape = 'rect'): void {
    this.marquee = rect;
    this.marqueeShape = shape;
    this.emit();
  }

  setDragging(dragging: boolean): void {
    this.dragging = dragging;
    this.emit();
  }

  showPreview(list: readonly Annotation[] | null, select?: readonly string[]): void {
    this.preview = list;
    if (select) this.selectedIds = select;
    this.emit();
  }

  // The previewed list becomes one history state (when it differs from the committed one).
  commitPreview(): void {
    const list = this.preview;
    this.preview = null;
    this.dragging = false;
    if (list) this.changeList(list);
    this.keepSelectionValid();
    this.emit();
  }

  // --- texts

  openText(edit: Omit<TextEdit, 'key'>): void {
    const next = { ...edit, key: ++this.editKeys };
    if (this.editor) this.queued = next;
    else this.editor = next;
    this.emit();
  }

  openNewText(at: Point): void {
    const size = dimension('text', this.style.size, this.unit);
    this.openText({
      id: null, anchor: { x: at.x, y: at.y - 0.5 * size }, content: '', size, color: this.style.color, outline: this.style.outline,
      rotation: 0, background: this.textBackground,
    });
  }

  editText(id: string): void {
    const a = this.annotations.find((x) => x.id === id);
    if (a?.kind !== 'text') return;
    this.selectedIds = [id];
    this.openText({
      id, anchor: a.position, content: a.content, size: a.size, color: a.color, outline: a.outline ?? this.style.outline,
      rotation: a.rotation ?? 0, background: a.background ?? null, ...(isLineEdit(a) ? { line: a.line } : {}),
    });
  }

  // Retypes a line of the PDF page in place; a line retyped before opens again rather than twice.
  editPdfLine(pick: LinePick, selectWord: boolean): void {
    const { box, baseline } = pick.line;
    const earlier = this.annotations.find((a) => isLineEdit(a) && Math.abs(a.line.baseline - baseline) <= 0.3 * pick.size
      && a.line.box.x < box.x + box.width && box.x < a.line.box.x + a.line.box.width);
    if (earlier) return this.editText(earlier.id);
    const word = selectWord && pick.word.end > pick.word.start ? pick.word : { start: pick.caret, end: pick.caret };
    this.openText({
      id: null, anchor: pick.at, content: pick.line.text, size: pick.size, color: pick.color, outline: CLEAR, rotation: 0,
      background: null, line: pick.line, selection: word,
    });
  }

  // One undoable change of the link notes (or of anything else the update touches).
  changeLinks(update: (list: readonly Annotation[]) => readonly Annotation[]): void {
    const next = update(this.h.present.list);
    if (next !== this.h.present.list) this.changeList(next);
  }

  editSelectedText(): void {
    const text = this.selected.find((a) => a.kind === 'text');
    if (text) this.editText(text.id);
  }

  commitText(content: string, key: number): void {
    const edit = this.editor;
    if (!edit || edit.key !== key) return;
    this.closeEditor();
    const list = this.h.present.list;
    if (edit.line) return this.commitLine(edit, edit.line, content);
    if (edit.id === null) {
      if (!content.trim()) return;
      const text: Annotation = {
        id: newAnnotationId(), kind: 'text', position: edit.anchor, content, color: edit.color, size: edit.size, outline: edit.outline,
        ...(edit.background ? { background: edit.background } : {}),
      };
      this.changeList([...list, text]);
      return;
    }
    const id = edit.id;
    if (!content.trim()) this.changeList(list.filter((a) => a.id !== id));
    else this.changeList(list.map((a) => (a.id === id && a.kind === 'text' ? { ...a, content, background: edit.background } : a)));
  }

  // The old text typed back gives the page its own line again; a blank line stays, covered by paper.
  private commitLine(edit: TextEdit, line: PdfLine, content: string): void {
    const list = this.h.present.list;
    if (edit.id === null) {
      if (content === line.text) return;
      const text: Annotation = {
        id: newAnnotationId(), kind: 'text', position: edit.anchor, content, color: edit.color, size: edit.size, outline: CLEAR, rotation: 0,
        background: null, line,
      };
      this.changeList([...list, text]);
      return;
    }
    const id = edit.id;
    if (content === line.text) this.changeList(list.filter((a) => a.id !== id));
    else this.changeList(list.map((a) => (a.id === id && a.kind === 'text' ? { ...a, content } : a)));
  }

  cancelText(key: number): void {
    if (this.editor?.key === key) this.closeEditor();
  }

  private closeEditor(): void {
    this.editor = this.queued;
    this.queued = null;
    this.emit();
  }

  setTextBackground(color: Color | null): void {
    this.textBackground = color;
    if (this.editor) this.editor = { ...this.editor, background: color };
    const ids = new Set(this.selectedIds);
    if (ids.size) this.changeList(this.h.present.list.map((a) => (ids.has(a.id) && a.kind === 'text' ? { ...a, background: color } : a)));
    this.emit();
  }

  // --- clipboard

  // The text to put on the clipboard for the selection, or null when there is nothing to copy.
  copySelection(): string | null {
    if (!this.selectedIds.length || this.editor) return null;
    const text = clipboardText(this.selected);
    this.copied = { text, count: 0 };
    return text;
  }

  // True when the text was an annotation paste (and its annotations were inserted).
  pasteText(text: string | null, viewCentre: Point | null): boolean {
    const list = readClipboardText(text);
    if (!list || !text) return false;
    if (this.isEditing) return true;
    const count = this.copied?.text === text ? this.copied.count + 1 : 1;
    this.copied = { text, count };
    const size = this.docSize;
    const centre = viewCentre ?? (size ? { x: size.width / 2, y: size.height / 2 } : { x: 0, y: 0 });
    this.insertAnnotations(pastedCopies(list, 2 * this.unit * count, size, centre, this.measure));
    return true;
  }

  // The clipboard's picture as an image annotation: within 80 % of the picture, centred in view and on
  // the picture. Only PNG data is taken, and only over a still picture.
  pastePicture(layer: Readonly<Record<string, unknown>>, viewCentre: Point | null): boolean {
    const size = this.docSize;
    const format = String(this.displayDoc?.format ?? '');
    const width = Number(layer.width);
    const height = Number(layer.height);
    if (!size || MOVING_FORMATS.has(format) || !isPngData(layer.dataUrl) || !(width > 0) || !(height > 0) || this.isEditing) return false;
    const k = Math.min(1, (0.8 * size.width) / width, (0.8 * size.height) / height);
    const centre = viewCentre ?? { x: size.width / 2, y: size.height / 2 };
    const bounds = { x: centre.x - (k * width) / 2, y: centre.y - (k * height) / 2, width: k * width, height: k * height };
    const d = shiftInside(bounds, size);
    const picture: Annotation = { id: newAnnotationId(), kind: 'image', bounds: { ...bounds, x: bounds.x + d.x, y: bounds.y + d.y }, src: layer.dataUrl as string };
    this.insertAnnotations([picture]);
    return true;
  }
}

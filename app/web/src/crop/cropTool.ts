// The crop tool of one window, without a view: the draft of the crop while the tool is in hand, its
// ratio, the drag that shapes it, the corrections with their preview, and applying all of it. The
// applied crop itself lives in the editor's history; the corrections change pixels through edits.

import type { Size } from '../annotate/geometry/editMap';
import type { RunEdit } from '../edit/editTools';
import type { EditOp } from '../edit/operations';
import type { Point, Rect } from '../annotate/geometry/types';
import { inside, normalised } from '../annotate/geometry/vec';
import type { ToolId } from '../annotate/editor/style';
import type { ImageSummary } from '../backend/records';
import {
  anyCorrection, correctionPlan, cropOfFractions, dialValue, NO_CORRECTIONS, tiltFit, warpMatrix, type CorrectionId, type Corrections,
} from './corrections';
import {
  clampPoint, cropOfDraft, grabAt, largestOfRatio, movedDraft, newDraft, overlapOf, resizedDraft, roundedCrop, sizedDraft,
  SMALLEST_NEW_DRAFT, wholePicture, type Grab,
} from './draft';
import { FREE, ratioValue, type CropRatio } from './ratio';

// What the crop tool needs of the window's editor.
export interface CropHost {
  readonly tool: ToolId;
  readonly displayDoc: ImageSummary | null;
  readonly docSize: Size | null;
  readonly crop: Rect | null;
  setTool(tool: ToolId): void;
  setCrop(crop: Rect | null): void;
  undoImageEdit(docId: number): void;
  subscribe(listener: () => void): () => void;
}

// Runs one edit of the shown picture as one undoable step; true when its result was applied.

export interface CropServices {
  runEdit: RunEdit;
  // A message for the user (English, translated when shown), with an optional detail.
  tell: (text: string, detail?: string) => void;
}

export interface Modifiers {
  scale: number;
  shift: boolean;
}

type Drag = Grab & { start: Point; base: Rect; previous: Rect };

const docIdOf = (doc: ImageSummary | null) => (doc && typeof doc.docId === 'number' ? doc.docId : null);
const same = (a: Rect | null, b: Rect | null) => JSON.stringify(a) === JSON.stringify(b);

export class CropTool {
  draft: Rect | null = null;
  ratio: CropRatio = FREE;
  corrections: Corrections = NO_CORRECTIONS;
  dialFor: CorrectionId = 'tilt';
  // The corrections' edits are on their way.
  applying = false;
  private drag: Drag | null = null;
  private last: { p: Point; m: Modifiers } | null = null;
  // The draft as the user left it before the tilt shrank it, and the last rectangle the tilt set.
  private userDraft: Rect | null = null;
  private tiltDraft: Rect | null = null;
  private shown: ImageSummary | null = null;
  private toolBefore: ToolId;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly host: CropHost, private readonly services: CropServices) {
    this.toolBefore = host.tool;
    this.shown = host.displayDoc;
    host.subscribe(() => this.follow());
    this.follow();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(): void {
    for (const listener of this.listeners) listener();
  }

  // The editor changed: another picture or another tool resets the corrections; the tool in hand
  // always has a draft, opened on the crop or the whole picture; any other tool has none.
  private follow(): void {
    const { tool, displayDoc } = this.host;
    const before = { draft: this.draft, corrections: this.corrections };
    if (displayDoc !== this.shown || tool !== this.toolBefore) {
      this.shown = displayDoc;
      this.toolBefore = tool;
      this.corrections = NO_CORRECTIONS;
      this.draft = null;
      this.drag = null;
      this.userDraft = null;
      this.tiltDraft = null;
    }
    const size = this.host.docSize;
    if (tool !== 'crop' || !size) this.draft = null;
    else if (!this.draft) this.draft = this.host.crop ?? wholePicture(size);
    if (before.draft !== this.draft || before.corrections !== this.corrections) this.emit();
  }

  private get size(): Size | null {
    return this.host.docSize;
  }

  private setDraft(draft: Rect | null): void {
    this.draft = draft;
    this.emit();
  }

  // --- what the viewer shows

  // The crop the viewer clips to: none while the tool shows the whole picture to crop it.
  get clip(): Rect | null {
    return this.host.tool === 'crop' || this.draft ? null : this.host.crop;
  }

  get warp(): number[] | null {
    return this.draft && this.size ? warpMatrix(this.size, this.corrections) : null;
  }

  get tilt(): number {
    return this.draft ? this.corrections.tilt : 0;
  }

  get dragging(): boolean {
    return this.drag !== null;
  }

  // --- the pointer

  down(p: Point, m: Modifiers): void {
    const size = this.size;
    const draft = this.draft;
    if (!size || !draft || this.applying) return;
    const grab = grabAt(draft, p, m.scale, size);
    const start = clampPoint(p, size);
    this.drag = { ...grab, start, base: normalised(draft), previous: draft };
    this.last = { p, m };
    if (grab.kind === 'new') this.setDraft({ x: start.x, y: start.y, width: 0, height: 0 });
  }

  move(p: Point, m: Modifiers): void {
    const drag = this.drag;
    const size = this.size;
    if (!drag || !size) return;
    this.last = { p, m };
    const to = clampPoint(p, size);
    const ratio = ratioValue(this.ratio, size);
    if (drag.kind === 'new') this.setDraft(newDraft(drag.start, to, ratio, m.shift, size));
    else if (drag.kind === 'move') this.setDraft(movedDraft(drag.base, to.x - drag.start.x, to.y - drag.start.y, size));
    else this.setDraft(resizedDraft(drag.base, drag.handle, to, ratio, m.shift, size));
  }

  // Shift pressed or released mid-drag: the drag is taken again where the pointer is.
  shiftChanged(shift: boolean): void {
    if (this.drag && this.last) this.move(this.last.p, { ...this.last.m, shift });
  }

  up(p: Point, m: Modifiers): void {
    const drag = this.drag;
    if (!drag) return;
    this.move(p, m);
    this.drag = null;
    const d = this.draft;
    if (drag.kind === 'new' && (!d || d.width < SMALLEST_NEW_DRAFT || d.height < SMALLEST_NEW_DRAFT)) this.setDraft(drag.previous);
  }

  // True when a drag was running: the draft before it comes back.
  cancelDrag(): boolean {
    const drag = this.drag;
    if (!drag) return false;
    this.drag = null;
    this.setDraft(drag.previous);
    return true;
  }

  // A double click inside the draft applies it.
  doubleClick(p: Point): boolean {
    if (!this.draft || !inside(p, normalised(this.draft))) return false;
    this.apply();
    return true;
  }

  // --- the bar

  setRatio(ratio: CropRatio): void {
    const size = this.size;
    const value = size ? ratioValue(ratio, size) : null;
    if (size && this.draft && value !== null) {
      const reshaped = largestOfRatio(this.draft, value);
      const kept = roundedCrop(reshaped, size);
      if (kept.width < 1 || kept.height < 1) {
        this.services.tell('This aspect ratio does not fit the crop', 'The crop was left as it was.');
        return;
      }
      this.draft = reshaped;
    }
    this.ratio = ratio;
    this.emit();
  }

  setSize(width: number, height: number): void {
    const size = this.size;
    if (!size || !this.draft || !(width >= 1) || !(height >= 1)) return;
    this.setDraft(sizedDraft(this.draft, width, height, size));
  }

  // Enter, a double click or the bar's Apply: the corrections when any is set, else the crop; then the
  // select tool.
  apply(): void {
    if (this.applying || !this.draft) return;
    if (anyCorrection(this.corrections)) void this.applyCorrections();
    else this.applyCrop();
  }

  private applyCrop(): void {
    const size = this.size;
    if (!size || !this.draft) return;
    const crop = cropOfDraft(this.draft, size);
    if (crop === 'empty') {
      this.services.tell('The crop is empty', 'Draw a crop at least one pixel wide and high.');
      return;
    }
    this.host.setCrop(crop);
    this.host.setTool('select');
  }

  // The perspective, then the turn, each its own step, then the crop from the draft's place in what the
  // turn keeps. A step that fails takes back the steps before it.
  private async applyCorrections(): Promise<void> {
    const size = this.size;
    const draft = this.draft;
    if (!size || !draft) return;
    const plan = correctionPlan(size, draft, this.corrections);
    const started = docIdOf(this.host.displayDoc);
    this.host.setTool('select');
    this.applying = true;
    this.emit();
    const made: number[] = [];
    try {
      for (const op of plan.ops) {
        if (!(await this.services.runEdit(op))) {
          for (const docId of made.reverse()) this.host.undoImageEdit(docId);
          return;
        }
        const result = docIdOf(this.host.displayDoc);
        if (result !== null) made.push(result);
      }
      const final = this.size;
      if (!final || docIdOf(this.host.displayDoc) !== (made.at(-1) ?? started)) {
        this.services.tell('The crop was not set', 'The image changed before the corrections were finished.');
        return;
      }
      const crop = cropOfFractions(plan.fractions, final);
      if (crop) this.host.setCrop(roundedCrop(crop, final));
    } finally {
      this.applying = false;
      this.emit();
    }
  }

  // "Rotate image left" and the flips: the corrections go, the crop follows the picture and the
  // draft opens again on it.
  runImageEdit(op: EditOp): void {
    if (this.applying) return;
    this.corrections = NO_CORRECTIONS;
    this.emit();
    void this.services.runEdit(op);
  }

  restoreOriginal(): void {
    const size = this.size;
    if (!size) return;
    this.resetCorrections();
    this.host.setCrop(null);
    this.setDraft(wholePicture(size));
  }

  cancel(): void {
    this.drag = null;
    this.host.setTool('select');
  }

  // --- corrections

  chooseDial(id: CorrectionId): void {
    this.dialFor = id;
    this.emit();
  }

  setCorrection(id: CorrectionId, value: number): void {
    const v = dialValue(value);
    if (v === this.corrections[id]) return;
    this.corrections = { ...this.corrections, [id]: v };
    if (id === 'tilt') this.fitTilt(v);
    this.emit();
  }

  resetCorrections(): void {
    (['tilt', 'vertical', 'horizontal'] as const).forEach((id) => this.setCorrection(id, 0));
  }

  // The draft stays inside the turned picture; at 0 the user's own draft comes back.
  private fitTilt(tilt: number): void {
    const size = this.size;
    if (!size || !this.draft) return;
    if (!same(this.draft, this.tiltDraft)) this.userDraft = this.draft;
    const mine = this.userDraft ?? this.draft;
    this.draft = tilt === 0 ? mine : overlapOf(mine, tiltFit(size, tilt));
    this.tiltDraft = tilt === 0 ? null : this.draft;
  }
}

// The edit tools of one window: what the core can do, the one edit that may run, the open mode, and
// every edit sent through `runOp`, which makes it one undoable step or says why it did not. No view code.
// A PDF page's retyped lines become plain annotations in that step: the edited picture no longer has
// the page's text under them.

import type { Annotator } from '../annotate/editor/annotator';
import type { PixelShape } from '../annotate/editor/pixelMarquee';
import { pointMapForEdit } from '../annotate/geometry/editMap';
import type { Annotation, Rect } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary } from '../backend/records';
import type { ProgressRunner } from '../documents/progressRunner';
import { t } from '../i18n';
import type { Notifications } from '../notify/notifications';
import { disabledReason, type EditFacts } from './imageCommands';
import { applyMode, insetQuad, openMode, usedAngle, type Mode, type ModeKind } from './modes';
import { alwaysNoticed, noticeTitle, runningLabel, type Adjustment, type EditOp, type Fill } from './operations';
import { predictEditSize } from './resultSize';
import { turnOp } from './turns';
import { tKey } from '../i18n/tKey';
import { withLinesAsDrawn } from '../pdf/lineBaking';

export type EditCalls = Pick<Backend, 'editImage' | 'editCapabilities' | 'closeImage' | 'detectDocument' | 'pickFile' | 'openImage'>;

export interface EditWindow {
  annotator: Annotator;
  progress: ProgressRunner;
  notifications: Pick<Notifications, 'notify'>;
  // A picture an edit made: the window keeps it open while some history state shows it.
  registerDerived(docId: number): void;
  // An edit's picture about to be shown: the viewer may ask for its tiles before the page renders it.
  expectPicture?(picture: ImageSummary): void;
}

export interface RunOptions {
  // Limits the edit to these pixels; the picture keeps its size and the pixel selection stays.
  region?: Rect;
  shape?: PixelShape;
  // Annotations that arrive with the result, in the same step.
  add?: readonly Annotation[];
}

// What h-crop and the other tools call: true when the edit was applied.
export type RunEdit = (op: EditOp, options?: RunOptions) => Promise<boolean>;

export interface Capabilities {
  removeBackground: readonly string[];
  maxPixels: number;
}

function capabilitiesOf(answer: unknown): Capabilities | null {
  const { removeBackground, maxPixels } = (answer ?? {}) as Record<string, unknown>;
  if (!Array.isArray(removeBackground) || typeof maxPixels !== 'number' || !(maxPixels > 0)) return null;
  return { removeBackground: removeBackground.filter((m): m is string => typeof m === 'string'), maxPixels };
}

const docIdOf = (image: ImageSummary | null): number | null => (image && typeof image.docId === 'number' ? image.docId : null);

// The core's answer to an edit, or null when it holds no usable picture.
export function editResultOf(answer: unknown): { summary: ImageSummary; docId: number; notes: string[] } | null {
  const { summary, notes } = (answer ?? {}) as Record<string, unknown>;
  const picture = summary as ImageSummary | undefined;
  const docId = docIdOf(picture ?? null);
  if (!picture || docId === null || !(Number(picture.width) >= 1) || !(Number(picture.height) >= 1)) return null;
  return { summary: picture, docId, notes: Array.isArray(notes) ? notes.filter((n): n is string => typeof n === 'string') : [] };
}

const sizeOf = (image: ImageSummary) => ({ width: Number(image.width), height: Number(image.height) });

const MOVING: Readonly<Record<string, 'animation' | 'video'>> = { gif: 'animation', apng: 'animation', video: 'video' };

export class EditTools {
  capabilities: Capabilities | null = null;
  running = false;
  mode: Mode | null = null;
  resizing = false;
  // Raised whenever the shown picture changes and when the window's editor goes away: a result
  // that comes back to another generation is not the user's any more.
  private generation = 0;
  private shownId: number | null = null;
  // Set while this controller puts its own region result in place: that picture change keeps the pixels selected.
  private keepPixels = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: EditCalls, private readonly window: EditWindow) {}

  private get annotator(): Annotator {
    return this.window.annotator;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }

  // Follows the shown picture and asks what the core can do; the returned stop ends this editor's
  // claim on any edit still running.
  start(): () => void {
    this.shownId = docIdOf(this.annotator.displayDoc);
    const stop = this.annotator.subscribe(() => this.followPicture());
    void this.calls.editCapabilities().then((answer) => {
      this.capabilities = capabilitiesOf(answer);
      this.changed();
    }, () => undefined);
    return () => {
      stop();
      this.generation += 1;
    };
  }

  private followPicture(): void {
    const shown = docIdOf(this.annotator.displayDoc);
    if (shown === this.shownId) return;
    this.shownId = shown;
    this.generation += 1;
    if (!this.keepPixels) this.annotator.clearPixelSelection();
    if (this.mode || this.resizing) {
      this.mode = null;
      this.resizing = false;
      this.changed();
    }
  }

  get picture(): { width: number; height: number } | null {
    const doc = this.annotator.displayDoc;
    return doc ? sizeOf(doc) : null;
  }

  facts(): EditFacts {
    const format = String(this.annotator.displayDoc?.format ?? '');
    return { picture: this.picture, moving: MOVING[format] ?? null, running: this.running, capabilities: this.capabilities };
  }

  disabledReason(id: string): string | null {
    return disabledReason(id, this.facts());
  }

  // --- commands

  run(id: string): void {
    if (this.running || this.disabledReason(id) !== null) return;
    switch (id) {
      case 'removeBackground': return void this.runOp({ op: 'removeBackground', method: 'auto' });
      case 'upscale2': return void this.runOp({ op: 'upscale', factor: 2 });
      case 'upscale4': return void this.runOp({ op: 'upscale', factor: 4 });
      case 'replace': return void this.replace();
      case 'crop': return this.annotator.setTool('crop');
      case 'rotateLeft': return void this.rotate(3);
      case 'rotateRight': return void this.rotate(1);
      case 'flipHorizontal': return void this.runOp({ op: 'flip', axis: 'horizontal' });
      case 'flipVertical': return void this.runOp({ op: 'flip', axis: 'vertical' });
      case 'resize':
        this.mode = null;
        this.resizing = true;
        return this.changed();
      case 'extend': case 'straighten': case 'redEye': case 'rotateAngle': case 'adjust':
        return this.open(id);
    }
  }

  rotate(quarterTurns: 1 | 2 | 3): Promise<boolean> {
    return this.runOp({ op: 'rotate', quarterTurns });
  }

  // A turn by any angle (the trackpad's, with "expand").
  rotateBy(degrees: number, fill: Fill): Promise<boolean> {
    const op = turnOp(degrees, fill);
    return op ? this.runOp(op) : Promise.resolve(false);
  }

  // --- modes

  private open(kind: ModeKind): void {
    const picture = this.picture;
    if (!picture) return;
    this.resizing = false;
    this.mode = openMode(kind, picture);
    this.changed();
    if (kind === 'straighten') void this.detect(true);
  }

  setMode(mode: Mode): void {
    if (this.mode?.kind !== mode.kind) return;
    this.mode = mode;
    this.changed();
  }

  closeMode(): void {
    if (!this.mode && !this.resizing) return;
    this.mode = null;
    this.resizing = false;
    this.changed();
  }

  // The op the open mode would send, or why not.
  applied(): ReturnType<typeof applyMode> | null {
    const picture = this.picture;
    return this.mode && picture ? applyMode(this.mode, picture, this.capabilities?.maxPixels ?? null) : null;
  }

  applyMode(): void {
    const applied = this.applied();
    if (applied && 'op' in applied) void this.runOp(applied.op);
  }

  resize(width: number, height: number): void {
    void this.runOp({ op: 'resize', width, height });
  }

  // The viewer's live preview of the open mode.
  get preview(): { adjust: Adjustment | null; rotation: number } {
    const mode = this.mode;
    return { adjust: mode?.kind === 'adjust' ? mode.values : null, rotation: mode?.kind === 'rotateAngle' ? usedAngle(mode.entry) : 0 };
  }

  // Straighten's corners from the core. Silent: a found quad replaces the inset corners unless the user
  // moved one already, and failures say nothing.
  async detect(silent: boolean): Promise<void> {
    const doc = this.annotator.displayDoc;
    const docId = docIdOf(doc);
    if (this.mode?.kind !== 'straighten' || docId === null) return;
    this.setMode({ ...this.mode, detecting: true });
    const generation = this.generation;
    let found: { quad: { x: number; y: number }[]; confidence: number } | null = null;
    let failure: string | null = null;
    try {
      const answer = (await this.calls.detectDocument(docId)) as { quad?: unknown; confidence?: unknown } | null;
      const quad = answer?.quad;
      if (Array.isArray(quad) && quad.length === 4 && quad.every((p) => Number.isFinite(p?.x) && Number.isFinite(p?.y))) {
        found = { quad: quad.map((p: { x: number; y: number }) => ({ x: p.x, y: p.y })), confidence: Number(answer?.confidence) };
      }
    } catch (caught) {
      failure = normaliseError(caught).message;
    }
    const mode = this.mode;
    if (generation !== this.generation || mode?.kind !== 'straighten') return;
    const take = found && (silent ? found.confidence >= 0.5 && !mode.moved : true);
    this.setMode({ ...mode, detecting: false, ...(take && found ? { quad: found.quad } : {}) });
    if (silent) return;
    if (failure !== null) this.window.notifications.notify('error', t('Detection failed'), failure);
    else if (!found) this.window.notifications.notify('edit', t('No document found'), t('Drag the corners into place by hand.'));
  }

  resetCorners(): void {
    const picture = this.picture;
    if (this.mode?.kind === 'straighten' && picture) this.setMode({ ...this.mode, quad: insetQuad(picture), moved: false });
  }

  cancel(): void {
    this.window.progress.cancel();
  }

  // --- running one edit

  runOp: RunEdit = async (op, options = {}) => {
    const start = this.annotator.displayDoc;
    const docId = docIdOf(start);
    if (!start || docId === null || this.running) return false;
    const maxPixels = this.capabilities?.maxPixels;
    const predicted = maxPixels === undefined ? null : predictEditSize(op, Number(start.width), Number(start.height), maxPixels);
    if (predicted && 'error' in predicted) {
      this.window.notifications.notify('error', t('Edit failed'), predicted.error.message);
      return false;
    }
    const generation = this.generation;
    this.running = true;
    this.changed();
    try {
      // Wrapped, so that a core answering nothing is told apart from a cancelled edit.
      const sent = await this.window.progress.run(runningLabel(op), async () => {
        const answer = await this.calls.editImage(docId, op, options.region ?? null, options.region ? (options.shape ?? 'rect') : null);
        // Told before the progress box closes: the page renders that first, and the tiles need not wait for it.
        const coming = editResultOf(answer);
        if (coming && this.refusal(generation, docId) === null) this.window.expectPicture?.(coming.summary);
        return { answer };
      });
      if (sent === null) return false;
      const result = editResultOf(sent.answer);
      if (!result) throw { code: 'io', message: 'the edit answered no picture' };
      const refusal = this.refusal(generation, docId);
      if (refusal !== null) {
        void this.calls.closeImage(result.docId).catch(() => undefined);
        this.window.notifications.notify('edit', t(refusal));
        return false;
      }
      this.place(op, start, result.summary, options);
      this.window.registerDerived(result.docId);
      this.mode = null;
      this.resizing = false;
      if (alwaysNoticed(op) || result.notes.length > 0) this.notice(op, result.docId, result.notes);
      return true;
    } catch (caught) {
      this.window.notifications.notify('error', t('Edit failed'), normaliseError(caught).message);
      return false;
    } finally {
      this.running = false;
      this.changed();
    }
  };

  // Why an edit's result that just came is not wanted: cancelled meanwhile, or made for a picture no longer shown.
  private refusal(generation: number, docId: number): 'Edit cancelled' | 'Edit discarded: the image changed' | null {
    if (this.window.progress.cancelRequested) return tKey('Edit cancelled');
    if (generation !== this.generation || docIdOf(this.annotator.displayDoc) !== docId) return tKey('Edit discarded: the image changed');
    return null;
  }

  private place(op: EditOp, before: ImageSummary, after: ImageSummary, options: RunOptions): void {
    const map = options.region ? null : pointMapForEdit(op, sizeOf(before), sizeOf(after));
    this.keepPixels = options.region !== undefined;
    try {
      this.annotator.applyImageEdit(after, map, { annotations: options.add ?? [], carry: withLinesAsDrawn });
    } finally {
      this.keepPixels = false;
    }
  }

  private notice(op: EditOp, docId: number, notes: readonly string[]): void {
    const title = noticeTitle(op);
    const undo = () => {
      if (docIdOf(this.annotator.displayDoc) === docId) this.annotator.undoImageEdit(docId);
      else this.window.notifications.notify('edit', t('Nothing to undo: the image changed since'));
    };
    this.window.notifications.notify('edit', t(title.text, title.values), notes.length > 0 ? notes.join(' · ') : undefined, { label: t('Undo'), run: undo });
  }

  // Another picture in place of this one, as an edit's result: the annotations scaled with it.
  async replace(): Promise<void> {
    const start = this.annotator.displayDoc;
    const docId = docIdOf(start);
    if (!start || docId === null || this.running) return;
    this.running = true;
    this.changed();
    const generation = this.generation;
    try {
      const opened = await this.window.progress.run({ text: tKey('Opening image…'), fixed: true }, async () => {
        const path = await this.calls.pickFile();
        return path === null ? { chosen: false as const } : { chosen: true as const, picture: editResultOf({ summary: await this.calls.openImage(path) }) };
      });
      if (!opened?.chosen) return;
      const picture = opened.picture;
      if (!picture) throw { code: 'io', message: 'the picture could not be read' };
      if (picture.docId === docId) {
        this.window.notifications.notify('edit', t('Already showing this image'));
        return;
      }
      if (generation !== this.generation) {
        void this.calls.closeImage(picture.docId).catch(() => undefined);
        this.window.notifications.notify('edit', t('Edit discarded: the image changed'));
        return;
      }
      const from = sizeOf(start);
      const to = sizeOf(picture.summary);
      const k = Math.min(to.width / from.width, to.height / from.height);
      this.annotator.applyImageEdit(picture.summary, (p) => ({ x: p.x * k, y: p.y * k }), { carry: withLinesAsDrawn });
      this.window.registerDerived(picture.docId);
    } catch (caught) {
      this.window.notifications.notify('error', t('Replace failed'), normaliseError(caught).message);
    } finally {
      this.running = false;
      this.changed();
    }
  }
}

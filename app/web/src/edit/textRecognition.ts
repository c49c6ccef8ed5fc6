// The shown picture's text: recognised once per picture and kept, words selected by dragging over
// them, and copied. No view code.

import type { Annotator, TextLayer } from '../annotate/editor/annotator';
import type { Point } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import { nearestWord, readingOrder, runText, wordAt, type Word, type WordRun } from './recognizedText';

type Recognised = 'pending' | readonly Word[];

export class TextRecognition {
  // Per picture id; a failure is kept as no words.
  private readonly cache = new Map<number, Recognised>();
  run: WordRun | null = null;
  copied = false;
  private shownId: number | null = null;
  private dragging = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: Pick<Backend, 'recognizeText' | 'writeClipboardText'>, private readonly annotator: Annotator,
    private readonly reportError: (caught: unknown) => void) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }

  // Recognises the picture's text the first time it is asked for; a change of picture ends the selection.
  show(docId: number | null): void {
    if (docId !== this.shownId) {
      this.shownId = docId;
      this.clear();
    }
    if (docId === null || this.cache.has(docId)) return;
    this.cache.set(docId, 'pending');
    const keep = (words: readonly Word[]) => {
      this.cache.set(docId, words);
      this.changed();
    };
    this.calls.recognizeText(docId).then((answer) => keep(readingOrder(answer)), () => keep([]));
  }

  get words(): readonly Word[] {
    const found = this.shownId === null ? undefined : this.cache.get(this.shownId);
    return Array.isArray(found) ? found : [];
  }

  clear(): void {
    if (this.run === null && !this.copied) return;
    this.run = null;
    this.copied = false;
    this.changed();
  }

  get text(): string | null {
    return this.run ? runText(this.words, this.run) : null;
  }

  async copy(): Promise<boolean> {
    const text = this.text;
    if (text === null) return false;
    try {
      await this.calls.writeClipboardText(text);
    } catch (caught) {
      this.reportError(caught);
      return false;
    }
    this.copied = true;
    this.changed();
    return true;
  }

  private extendTo(p: Point): void {
    const focus = nearestWord(this.words, p);
    if (!this.run || focus === null || focus === this.run.focus) return;
    this.run = { ...this.run, focus };
    this.changed();
  }

  // What the editor's pointer asks of the words.
  readonly layer: TextLayer = {
    hit: (p, reach) => wordAt(this.words, p, reach) !== null,
    down: (p) => {
      const at = nearestWord(this.words, p);
      if (at === null) return;
      this.run = { anchor: at, focus: at };
      this.copied = false;
      this.dragging = true;
      this.changed();
    },
    move: (p) => {
      if (this.dragging) this.extendTo(p);
    },
    up: (p) => {
      if (this.dragging) this.extendTo(p);
      this.dragging = false;
    },
    cancel: () => {
      this.dragging = false;
      this.clear();
    },
    miss: () => this.clear(),
  };

  attach(): () => void {
    this.annotator.setTextLayer(this.layer);
    return () => this.annotator.setTextLayer(null);
  }
}

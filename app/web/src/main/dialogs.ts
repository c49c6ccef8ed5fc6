// The window's queue of confirmations and export sheets: only the first is shown; a confirmation
// answers its caller with the id of the chosen button, a sheet with the chosen options or null.

import type { AskSheet, SheetAnswer, SheetRequest } from '../documents/exportSheet';
import type { TranslateValues } from '../i18n/localiser';

export interface DialogButton {
  id: string;
  label: string;
  kind?: 'primary' | 'danger';
}

// Title, message and labels are English keys, translated when shown; the values fill their
// placeholders after translation, so a file name never ends up inside a key.
export interface Confirmation {
  title: string;
  message?: string;
  values?: TranslateValues;
  buttons: DialogButton[];
  cancelId?: string;
  focusId?: string;
}

// The password a protected PDF needs: `wrong` after a password that did not open it.
export interface PasswordRequest {
  name: string;
  wrong: boolean;
}

type Waiting = { serial: number } & (
  | { confirmation: Confirmation; answer: (id: string) => void }
  | { sheet: SheetRequest; answer: (chosen: SheetAnswer | null) => void }
  | { password: PasswordRequest; answer: (password: string | null) => void });

// Escape and the backdrop choose this; by default the last button.
export function cancelIdOf(c: Confirmation): string {
  return c.cancelId ?? c.buttons[c.buttons.length - 1].id;
}

export function focusIdOf(c: Confirmation): string {
  return c.focusId ?? c.buttons.find((b) => b.kind === 'primary')?.id ?? cancelIdOf(c);
}

export class DialogQueue {
  private waiting: Waiting[] = [];
  private serials = 0;
  private readonly listeners = new Set<() => void>();

  // The confirmation shown, or null when nothing or a sheet is shown.
  get shown(): Confirmation | null {
    const first = this.waiting[0];
    return first && 'confirmation' in first ? first.confirmation : null;
  }

  // The export sheet shown, or null when nothing or a confirmation is shown.
  get sheet(): SheetRequest | null {
    const first = this.waiting[0];
    return first && 'sheet' in first ? first.sheet : null;
  }

  // The password sheet shown, or null.
  get password(): PasswordRequest | null {
    const first = this.waiting[0];
    return first && 'password' in first ? first.password : null;
  }

  get open(): boolean {
    return this.waiting.length > 0;
  }

  // Tells apart two dialogs shown one after the other, so a view keeps no state from the one before.
  get shownSerial(): number {
    return this.waiting[0]?.serial ?? 0;
  }

  ask(confirmation: Confirmation): Promise<string> {
    return new Promise((answer) => this.push({ serial: ++this.serials, confirmation, answer }));
  }

  // Bound, so it can be handed to the flows that open the sheet.
  readonly askSheet: AskSheet = (sheet) => new Promise((answer) => this.push({ serial: ++this.serials, sheet, answer }));

  // Null when the user cancels.
  askPassword(password: PasswordRequest): Promise<string | null> {
    return new Promise((answer) => this.push({ serial: ++this.serials, password, answer }));
  }

  answerPassword(password: string | null): void {
    const first = this.waiting[0];
    if (!first || !('password' in first)) return;
    this.waiting.shift();
    this.changed();
    first.answer(password);
  }

  answer(id: string): void {
    const first = this.waiting[0];
    if (!first || !('confirmation' in first)) return;
    this.waiting.shift();
    this.changed();
    first.answer(id);
  }

  answerSheet(chosen: SheetAnswer | null): void {
    const first = this.waiting[0];
    if (!first || !('sheet' in first)) return;
    this.waiting.shift();
    this.changed();
    first.answer(chosen);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private push(waiting: Waiting): void {
    this.waiting.push(waiting);
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

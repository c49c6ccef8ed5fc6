// The window's queue of confirmations: only the first is shown; each answers its caller with the id of
// the chosen button.

export interface DialogButton {
  id: string;
  label: string;
  kind?: 'primary' | 'danger';
}

export interface Confirmation {
  title: string;
  message?: string;
  buttons: DialogButton[];
  cancelId?: string;
  focusId?: string;
}

interface Waiting {
  confirmation: Confirmation;
  answer: (id: string) => void;
}

// Escape and the backdrop choose this; by default the last button.
export function cancelIdOf(c: Confirmation): string {
  return c.cancelId ?? c.buttons[c.buttons.length - 1].id;
}

export function focusIdOf(c: Confirmation): string {
  return c.focusId ?? c.buttons.find((b) => b.kind === 'primary')?.id ?? cancelIdOf(c);
}

export class DialogQueue {
  private waiting: Waiting[] = [];
  private readonly listeners = new Set<() => void>();

  get shown(): Confirmation | null {
    return this.waiting[0]?.confirmation ?? null;
  }

  ask(confirmation: Confirmation): Promise<string> {
    return new Promise((answer) => {
      this.waiting.push({ confirmation, answer });
      this.changed();
    });
  }

  answer(id: string): void {
    const first = this.waiting.shift();
    if (!first) return;
    this.changed();
    first.answer(id);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

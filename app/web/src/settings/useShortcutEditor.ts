// The global shortcuts as the settings sheet edits them: each change is checked against the other rows
// and, when it is free, the whole set goes to the core, whose answer says what is registered and which
// rows failed.

import { useRef, useState } from 'react';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import { readShortcutAnswer, usedBy, type ShortcutAnswer, type ShortcutKey, type Shortcuts } from './shortcutRecorder';
import { tKey } from '../i18n/tKey';

// An English text and its values, translated when shown.
export interface RowError {
  text: string;
  values?: Record<string, string>;
}

export type RowErrors = Partial<Record<ShortcutKey, RowError>>;

const errorsOf = (answer: ShortcutAnswer): RowErrors =>
  Object.fromEntries(answer.errors.map(({ key, message }) => [key, { text: message }]));

export function useShortcutEditor(calls: Pick<Backend, 'setCaptureShortcuts'>, initial: Shortcuts, onShortcuts: (shortcuts: Shortcuts) => void) {
  const [shortcuts, setShortcuts] = useState(initial);
  const [errors, setErrors] = useState<RowErrors>({});
  // Changes made while an earlier one is on its way start from the newest set, not a stale render's.
  const newest = useRef(initial);
  const show = (next: Shortcuts) => {
    newest.current = next;
    setShortcuts(next);
  };
  const setError = (key: ShortcutKey, error: RowError | null) =>
    setErrors(({ [key]: _dropped, ...others }) => (error ? { ...others, [key]: error } : others));

  const take = (answer: ShortcutAnswer) => {
    show(answer.shortcuts);
    setErrors(errorsOf(answer));
  };

  const change = async (key: ShortcutKey, accelerator: string | null) => {
    const other = usedBy(newest.current, key, accelerator);
    if (other !== null) {
      setError(key, { text: tKey('Already used by “{name}”'), values: { name: other } });
      return;
    }
    setError(key, null);
    const next = { ...newest.current, [key]: accelerator };
    show(next);
    try {
      const answer = readShortcutAnswer(await calls.setCaptureShortcuts(next));
      take(answer);
      onShortcuts(answer.shortcuts);
    } catch (caught) {
      setError(key, { text: normaliseError(caught).message });
    }
  };

  return { shortcuts, errors, take, change, refuse: (key: ShortcutKey, text: string) => setError(key, { text }) };
}

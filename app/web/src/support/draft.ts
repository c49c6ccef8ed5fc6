// The feedback the user is writing: it outlives the sheet until it is sent, cancelled or handed to
// another window.

import { readSetting, writeSetting } from '../storage';
import { tKey } from '../i18n/tKey';

export type FeedbackKind = 'bug' | 'idea' | 'praise' | 'other' | 'crash';

export interface Draft {
  kind: FeedbackKind;
  message: string;
  email: string;
  // Diagnostics go along.
  attach: boolean;
  // JPEG as base64 text.
  screenshot: string | null;
  // The previous run's crash report.
  report: string | null;
}

export const EMAIL_KEY = 'lv.feedback.email';
export const MESSAGE_LIMIT = 5000;

// The kinds the sheet offers; a crash report's own kind comes first when the draft carries one.
export const KINDS: readonly { kind: FeedbackKind; label: string }[] = [
  { kind: 'crash', label: tKey('Crash') },
  { kind: 'bug', label: tKey('Bug') },
  { kind: 'idea', label: tKey('Idea') },
  { kind: 'praise', label: tKey('Praise') },
  { kind: 'other', label: tKey('Other') },
];

export function newDraft(kind: FeedbackKind, report: string | null = null): Draft {
  return { kind, message: '', email: readSetting(EMAIL_KEY) ?? '', attach: true, screenshot: null, report };
}

// The address of the last message sent, for the next draft; sent without one, none is kept.
export function rememberEmail(email: string): void {
  if (email !== '') {
    writeSetting(EMAIL_KEY, email);
    return;
  }
  try {
    window.localStorage.removeItem(EMAIL_KEY);
  } catch {
    // The old address is offered once more; the user can clear it.
  }
}

// A crash report keeps its kind whatever else asks for feedback.
export function withKind(draft: Draft, kind: FeedbackKind): Draft {
  return draft.kind === 'crash' ? draft : { ...draft, kind };
}

export function isDraft(value: unknown): value is Draft {
  if (typeof value !== 'object' || value === null) return false;
  const d = value as Record<string, unknown>;
  const optionalText = (v: unknown) => v === null || typeof v === 'string';
  return KINDS.some((k) => k.kind === d.kind) && typeof d.message === 'string' && typeof d.email === 'string' &&
    typeof d.attach === 'boolean' && optionalText(d.screenshot) && optionalText(d.report);
}

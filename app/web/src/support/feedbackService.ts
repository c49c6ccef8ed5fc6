// The message posted to the product's feedback service, and what its answer means for the sheet.

import { MESSAGE_LIMIT, type Draft, type FeedbackKind } from './draft';
import type { Platform } from './diagnostics';
import { tKey } from '../i18n/tKey';

export const DIAGNOSTICS_LIMIT = 30_000;

export interface Sender {
  version: string;
  platform: Platform;
  locale: string;
}

export interface FeedbackMessage extends Sender {
  kind: FeedbackKind;
  message: string;
  email?: string;
  diagnostics?: string;
  screenshot?: string;
}

// Keys the service need not read are left out, never sent empty. The newest log lines sit at the end of
// the diagnostics: those are what a long text keeps.
export function feedbackMessage(draft: Draft, diagnostics: string, sender: Sender): FeedbackMessage {
  const email = draft.email.trim();
  return {
    kind: draft.kind,
    message: draft.message.trim().slice(0, MESSAGE_LIMIT),
    ...(email === '' ? {} : { email }),
    ...(draft.attach ? { diagnostics: diagnostics.slice(-DIAGNOSTICS_LIMIT) } : {}),
    ...(draft.screenshot === null ? {} : { screenshot: draft.screenshot }),
    ...sender,
  };
}

export type SendOutcome = 'sent' | 'rate_limited' | 'invalid_email' | 'failed';

export const OUTCOME_TEXTS: Readonly<Record<Exclude<SendOutcome, 'sent'>, string>> = {
  invalid_email: tKey('This e-mail address does not look right.'),
  rate_limited: tKey('Too many messages for now. Please try again later.'),
  failed: tKey('The message could not be sent. Check your connection and try again.'),
};

export function outcomeOf(status: number, body: string): SendOutcome {
  if (status >= 200 && status < 300) return 'sent';
  if (status === 429) return 'rate_limited';
  if (status === 400) {
    try {
      const answer: unknown = JSON.parse(body);
      if (typeof answer === 'object' && answer !== null && (answer as { error?: unknown }).error === 'invalid_email') return 'invalid_email';
    } catch {
      // Not the service's own refusal.
    }
  }
  return 'failed';
}

export type SiteFetch = (path: string, init: RequestInit) => Promise<Response>;

// A service that does not answer in this time has failed: the sheet must not say "Sending…" forever.
export const SEND_TIMEOUT_MS = 30_000;
// The service's refusal is a short JSON object: a longer answer is not read to its end.
export const ANSWER_LIMIT_BYTES = 64 * 1024;

export async function postFeedback(fetchSite: SiteFetch, message: FeedbackMessage): Promise<SendOutcome> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), SEND_TIMEOUT_MS);
  try {
    const response = await fetchSite('/api/feedback', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(message),
      signal: abort.signal,
    });
    // Only a refusal's body says anything; the others are left unread.
    const body = response.status === 400 ? await textUpTo(response, ANSWER_LIMIT_BYTES) : '';
    if (response.status !== 400) void response.body?.cancel().catch(() => undefined);
    return outcomeOf(response.status, body);
  } catch {
    return 'failed';
  } finally {
    clearTimeout(timer);
  }
}

// The body's text while it stays within `limit` bytes; a longer body is cut off and reads as empty.
async function textUpTo(response: Response, limit: number): Promise<string> {
  const reader = response.body?.getReader();
  if (!reader) return '';
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      void reader.cancel().catch(() => undefined);
      return '';
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return new TextDecoder().decode(bytes);
}

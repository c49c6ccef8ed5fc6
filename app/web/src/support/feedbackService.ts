// The message posted to the product's feedback service, and what its answer means for the sheet.

import { MESSAGE_LIMIT, type Draft, type FeedbackKind } from './draft';
import type { Platform } from './diagnostics';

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
  invalid_email: 'This e-mail address does not look right.',
  rate_limited: 'Too many messages for now. Please try again later.',
  failed: 'The message could not be sent. Check your connection and try again.',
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

export async function postFeedback(fetchSite: SiteFetch, message: FeedbackMessage): Promise<SendOutcome> {
  try {
    const response = await fetchSite('/api/feedback', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(message),
    });
    return outcomeOf(response.status, await response.text());
  } catch {
    return 'failed';
  }
}

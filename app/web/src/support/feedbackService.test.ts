import { describe, expect, it, vi } from 'vitest';
import type { Draft } from './draft';
import { DIAGNOSTICS_LIMIT, feedbackMessage, outcomeOf, postFeedback } from './feedbackService';

const draft = (change: Partial<Draft> = {}): Draft => ({
  kind: 'bug', message: 'It broke', email: '', attach: false, screenshot: null, report: null, ...change,
});
const sender = { version: '0.1.3', platform: 'linux' as const, locale: 'de' };

describe('the message posted to the feedback service', () => {
  it('trims the message and the e-mail and cuts the message to 5,000 characters', () => {
    const sent = feedbackMessage(draft({ message: `  ${'m'.repeat(6000)}  `, email: '  a@b.example ' }), 'diag', sender);
    expect(sent.message).toHaveLength(5000);
    expect(sent.email).toBe('a@b.example');
    expect(sent).toMatchObject({ kind: 'bug', version: '0.1.3', platform: 'linux', locale: 'de' });
  });

  it('leaves out a blank e-mail, unattached diagnostics and a missing screenshot', () => {
    const sent = feedbackMessage(draft({ email: '   ' }), 'diag', sender);
    expect(Object.keys(sent).sort()).toEqual(['kind', 'locale', 'message', 'platform', 'version']);
  });

  it('sends the newest 30,000 characters of attached diagnostics and the screenshot', () => {
    const diagnostics = `old${'x'.repeat(DIAGNOSTICS_LIMIT - 3)}new`;
    const sent = feedbackMessage(draft({ attach: true, screenshot: 'SkpFRw==' }), diagnostics, sender);
    expect(sent.diagnostics).toHaveLength(DIAGNOSTICS_LIMIT);
    expect(sent.diagnostics!.endsWith('new')).toBe(true);
    expect(sent.diagnostics!.startsWith('old')).toBe(false);
    expect(sent.screenshot).toBe('SkpFRw==');
  });
});

describe('the service\'s answer', () => {
  it.each([
    [200, '', 'sent'],
    [204, '', 'sent'],
    [429, '', 'rate_limited'],
    [400, '{"error":"invalid_email"}', 'invalid_email'],
    [400, '{"error":"too_long"}', 'failed'],
    [400, 'invalid_email', 'failed'],
    [422, '{"error":"invalid_email"}', 'failed'],
    [500, '', 'failed'],
  ] as const)('status %i with %j is %s', (status, body, outcome) => {
    expect(outcomeOf(status, body)).toBe(outcome);
  });

  it('posts the JSON to the feedback path, and calls a network failure a failure', async () => {
    const fetchSite = vi.fn(async () => new Response('{}', { status: 201 }));
    const message = feedbackMessage(draft(), '', sender);
    await expect(postFeedback(fetchSite, message)).resolves.toBe('sent');
    expect(fetchSite).toHaveBeenCalledWith('/api/feedback', expect.objectContaining({ method: 'POST', body: JSON.stringify(message) }));
    await expect(postFeedback(async () => Promise.reject(new TypeError('offline')), message)).resolves.toBe('failed');
  });
});

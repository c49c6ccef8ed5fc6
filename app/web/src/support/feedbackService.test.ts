import { describe, expect, it, vi } from 'vitest';
import type { Draft } from './draft';
import { ANSWER_LIMIT_BYTES, DIAGNOSTICS_LIMIT, feedbackMessage, outcomeOf, postFeedback, SEND_TIMEOUT_MS } from './feedbackService';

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

  it('gives up on a service that never answers', async () => {
    vi.useFakeTimers();
    try {
      const hanging = (_: string, init: RequestInit) => new Promise<Response>((_, fail) => init.signal?.addEventListener('abort', () => fail(new Error('aborted'))));
      const sent = postFeedback(hanging, feedbackMessage(draft(), '', sender));
      await vi.advanceTimersByTimeAsync(SEND_TIMEOUT_MS);
      await expect(sent).resolves.toBe('failed');
    } finally {
      vi.useRealTimers();
    }
  });

  // An answer of any length, streamed in 1 MB pieces; how much of it was read.
  function endless(status: number, first: string, megabytes: number) {
    let pulled = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(stream) {
        pulled += 1;
        if (pulled === 1) stream.enqueue(new TextEncoder().encode(first));
        else if (pulled <= megabytes) stream.enqueue(new Uint8Array(1 << 20).fill(32));
        else stream.close();
      },
    });
    return { response: new Response(body, { status }), read: () => pulled };
  }

  it.each([
    ['a refusal of 100 MB', 400],
    ['a failure of 100 MB', 500],
  ])('reads no more than a short answer of %s', async (_, status) => {
    const answer = endless(status, '{"error":"invalid_email"}', 100);
    await expect(postFeedback(async () => answer.response, feedbackMessage(draft(), '', sender))).resolves.toBe('failed');
    expect(answer.read()).toBeLessThanOrEqual(2 + ANSWER_LIMIT_BYTES / (1 << 20) + 1);
  });
});

import { describe, expect, it, vi } from 'vitest';
import { describeFailure, logScriptErrors } from './scriptErrors';

describe('the page\'s script errors in the log', () => {
  it.each([
    ['an error without a stack', Object.assign(new TypeError('x is undefined'), { stack: '' }), 'TypeError: x is undefined'],
    ['a text', 'plain words', 'plain words'],
    ['a record', { code: 'io', message: 'gone' }, '{"code":"io","message":"gone"}'],
    ['nothing', undefined, 'undefined'],
  ])('writes %s as it is best read', (_, value, text) => expect(describeFailure(value)).toBe(text));

  it('writes an error with its stack, a circular record as plain text', () => {
    const error = new Error('boom');
    expect(describeFailure(error)).toBe(error.stack);
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    expect(describeFailure(circular)).toBe('[object Object]');
  });

  it('sends uncaught errors with their place and unhandled rejections, once however often it is set up, ignoring a failed log', async () => {
    const log = vi.fn(async (_: string) => Promise.reject(new Error('core gone')));
    logScriptErrors(log);
    logScriptErrors(log);
    window.dispatchEvent(new ErrorEvent('error', { error: 'bad thing', filename: 'lorvane://localhost/assets/App.js', lineno: 12, colno: 7 }));
    window.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: { code: 'io' } }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(log.mock.calls.map(([message]) => message)).toEqual([
      'bad thing (lorvane://localhost/assets/App.js:12:7)',
      'unhandled rejection: {"code":"io"}',
    ]);
  });
});

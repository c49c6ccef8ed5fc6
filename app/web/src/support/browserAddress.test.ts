import { inflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import {
  browserDeflate, feedbackPage, fittedAddress, keepLogLines, largestFitting, pageAddress, pagePayload, type PagePayload,
} from './browserAddress';
import { LOG_MARKER } from './diagnostics';

const PAGE = 'https://lorvane.example/feedback';
const deflate = browserDeflate();

const payload = (change: Partial<PagePayload> = {}): PagePayload => ({
  kind: 'bug', message: 'It broke', email: '', attach: true, diagnostics: 'Lorvane 0.1.3', shot: false,
  version: '0.1.3', platform: 'linux', locale: 'en', ...change,
});

// What the feedback page reads back out of the address.
function readBack(address: string): PagePayload {
  const fragment = address.slice(address.indexOf('#feedback=') + '#feedback='.length);
  const bytes = Buffer.from(fragment.slice(1).replace(/-/g, '+').replace(/_/g, '/'), 'base64');
  const json = fragment[0] === 'z' ? inflateRawSync(bytes).toString('utf8') : bytes.toString('utf8');
  return JSON.parse(json) as PagePayload;
}

// Log lines that do not compress away: each one differs.
function diagnosticsWith(lines: number): string {
  const log = Array.from({ length: lines }, (_, i) => `line ${i} ${Math.sin(i + 1).toString(36)}${Math.cos(i * 7).toString(36)}`);
  return ['Lorvane 0.1.3', 'System: Linux (x86_64)', '', LOG_MARKER, ...log].join('\n');
}

describe('the feedback page address', () => {
  it.each([['en', 'https://s.example/feedback'], ['de', 'https://s.example/de/feedback'], ['uk', 'https://s.example/uk/feedback']])(
    'in %s is %s', (language, page) => expect(feedbackPage('https://s.example', language)).toBe(page),
  );

  it('carries the payload compressed ("z") or, without compression, plain ("j"), in URL-safe base64', async () => {
    const sent = payload({ message: 'Ünïcode ✓ ?&#/+' });
    for (const [compress, mark] of [[deflate, 'z'], [null, 'j']] as const) {
      const address = await pageAddress(PAGE, sent, compress);
      expect(address.startsWith(`${PAGE}#feedback=${mark}`)).toBe(true);
      expect(address.split('#feedback=')[1]).toMatch(/^[zj][A-Za-z0-9_-]*$/);
      expect(readBack(address)).toEqual(sent);
    }
  });
});

describe('the search for the largest value that fits', () => {
  it('tries the whole value first and bisects otherwise', async () => {
    const tried: number[] = [];
    const search = (limit: number) => largestFitting(100, async (n) => (tried.push(n), n <= limit));
    await expect(search(100)).resolves.toBe(100);
    expect(tried).toEqual([100]);
    for (const limit of [0, 1, 37, 99]) await expect(search(limit)).resolves.toBe(limit);
    await expect(search(-1)).resolves.toBe(-1);
    expect(tried.length).toBeLessThan(60);
  });
});

describe('fitting the address', () => {
  it('keeps everything when it fits', async () => {
    const sent = payload({ diagnostics: diagnosticsWith(5) });
    const address = await fittedAddress(PAGE, sent, deflate, 8000);
    expect(readBack(address)).toEqual(sent);
  });

  it('keeps as many of the newest of 500 log lines as fit and says how many were left out', async () => {
    const diagnostics = diagnosticsWith(500);
    const address = await fittedAddress(PAGE, payload({ diagnostics }), deflate, 8000);
    expect(address.length).toBeLessThanOrEqual(8000);
    const lines = readBack(address).diagnostics.split('\n');
    const note = /^\[(\d+) older log lines left out\]$/.exec(lines[4]);
    expect(lines.slice(0, 4)).toEqual(diagnostics.split('\n').slice(0, 4));
    expect(note).not.toBeNull();
    const kept = lines.slice(5);
    expect(Number(note![1]) + kept.length).toBe(500);
    expect(kept.at(-1)).toBe(diagnostics.split('\n').at(-1));
    expect(kept.length).toBeGreaterThan(0);
    // One more line would not have fitted.
    const more = await pageAddress(PAGE, payload({ diagnostics: keepLogLines(diagnostics, kept.length + 1) }), deflate);
    expect(more.length).toBeGreaterThan(8000);
  });

  it('then cuts the diagnostics short, and last the message, never past the limit', async () => {
    const long = Array.from({ length: 3000 }, (_, i) => Math.sin(i).toString(36)).join('');
    const noLog = await fittedAddress(PAGE, payload({ diagnostics: long }), null, 2000);
    const cut = readBack(noLog);
    expect(noLog.length).toBeLessThanOrEqual(2000);
    expect(long.startsWith(cut.diagnostics)).toBe(true);
    expect(cut.diagnostics.length).toBeGreaterThan(0);
    expect(cut.message).toBe('It broke');

    const message = Array.from({ length: 3000 }, (_, i) => Math.cos(i).toString(36)).join('');
    const tight = await fittedAddress(PAGE, payload({ diagnostics: long, message }), null, 2000);
    const shortened = readBack(tight);
    expect(tight.length).toBeLessThanOrEqual(2000);
    expect(shortened.diagnostics).toBe('');
    expect(message.startsWith(shortened.message)).toBe(true);
    expect(shortened.message.length).toBeGreaterThan(1000);
  });

  it('ends with an empty message when nothing else can go', async () => {
    const address = await fittedAddress(PAGE, payload({ message: 'x'.repeat(100) }), null, PAGE.length + 20);
    expect(readBack(address).message).toBe('');
  });
});

describe('what the feedback page is given', () => {
  const draft = { kind: 'bug' as const, message: 'It broke', email: 'a@b.c', screenshot: 'AAAA', report: null };
  const sender = { version: '0.1.3', platform: 'linux' as const, locale: 'en' };

  it.each([
    ['attached', true, 'Lorvane 0.1.3\nBuild: x'],
    ['not attached', false, ''],
  ])('carries the diagnostics only when they are %s', async (_, attach, sent) => {
    const given = pagePayload({ ...draft, attach }, 'Lorvane 0.1.3\nBuild: x', sender);
    expect(given).toMatchObject({ attach, diagnostics: sent, shot: true });
    expect(readBack(await fittedAddress(PAGE, given, deflate, 8000)).diagnostics).toBe(sent);
  });
});

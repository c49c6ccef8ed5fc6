import { describe, expect, it } from 'vitest';
import { attachedText, diagnosticsText, platformOf, withBuildLine } from './diagnostics';

const stamp = { time: '2026-12-17T09:30:00.000Z', commit: 'b9c5d79' };

describe('the diagnostics text', () => {
  it('names the build under the first line, or as the second of one line, with "unknown" for what is missing', () => {
    expect(withBuildLine('Lorvane 0.1.3\nSystem: Linux (x86_64)', stamp))
      .toBe('Lorvane 0.1.3\nBuild: 2026-12-17T09:30:00.000Z · commit b9c5d79\nSystem: Linux (x86_64)');
    expect(withBuildLine('Lorvane 0.1.3', { time: null, commit: null })).toBe('Lorvane 0.1.3\nBuild: unknown · commit unknown');
  });

  it('is the version alone when the core cannot give it', async () => {
    const text = await diagnosticsText(async () => Promise.reject({ code: 'io', message: 'x' }), '0.1.3', stamp);
    expect(text.split('\n')).toEqual(['Lorvane 0.1.3', 'Build: 2026-12-17T09:30:00.000Z · commit b9c5d79']);
  });

  it('carries a crash report before the diagnostics, a blank line between', () => {
    expect(attachedText('Thread 0 crashed', 'Lorvane 0.1.3')).toBe('Thread 0 crashed\n\nLorvane 0.1.3');
    expect(attachedText(null, 'Lorvane 0.1.3')).toBe('Lorvane 0.1.3');
  });

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'linux'],
    ['Mozilla/5.0 (compatible)', 'unknown'],
  ])('calls %s %s', (agent, platform) => expect(platformOf(agent)).toBe(platform));
});

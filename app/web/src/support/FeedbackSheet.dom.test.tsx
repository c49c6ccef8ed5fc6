import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AboutCard } from './AboutCard';
import type { BuildStamp } from './buildStamp';
import { SupportViews } from './SupportViews';
import { supportLayer, type SupportSetUp } from './supportFixture';
import type { SupportLayer } from './supportLayer';

afterEach(() => {
  cleanup();
  window.localStorage.clear();
});

function Views({ layer, copy }: { layer: SupportLayer; copy: (text: string) => Promise<void> }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => layer.subscribe(redraw), [layer]);
  return <SupportViews layer={layer} version="0.1.3" picture copy={copy} />;
}

function showSheet(setUp: SupportSetUp = {}) {
  const fixture = supportLayer(setUp);
  const copy = vi.fn(async (_: string) => undefined);
  render(<Views layer={fixture.layer} copy={copy} />);
  act(() => fixture.layer.sendFeedback('idea'));
  return { ...fixture, copy };
}

const message = () => screen.getByLabelText('Message') as HTMLTextAreaElement;

describe('the feedback sheet', () => {
  it('sends the message, thanks, and drops the draft on Close', async () => {
    const { layer, posted } = showSheet();
    const send = screen.getByRole('button', { name: 'Send' });
    expect(send).toHaveProperty('disabled', true);
    fireEvent.change(message(), { target: { value: 'The crop handles are small' } });
    fireEvent.click(screen.getByLabelText('Praise'));
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await screen.findByText('Thank you! Your message was sent.');
    expect(posted).toEqual([expect.objectContaining({ kind: 'praise', message: 'The crop handles are small' })]);
    // The keyboard stays in the sheet: the focus moves on to Close.
    await vi.waitFor(() => expect(document.activeElement?.textContent).toBe('Close'));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(layer.draft).toBeNull();
  });

  it('sends with Control+Enter from the message', async () => {
    const { posted } = showSheet();
    fireEvent.change(message(), { target: { value: 'Quick one' } });
    fireEvent.keyDown(message(), { key: 'Enter', ctrlKey: true });
    await screen.findByText('Thank you! Your message was sent.');
    expect(posted).toHaveLength(1);
  });

  it('keeps the draft when Escape closes it, and drops it on Cancel', () => {
    const { layer } = showSheet();
    fireEvent.change(message(), { target: { value: 'half a thought' } });
    fireEvent.keyDown(message(), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => layer.reportBug());
    expect(message().value).toBe('half a thought');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect([screen.queryByRole('dialog'), layer.draft]).toEqual([null, null]);
  });

  it('says when the service finds the e-mail address wrong, keeping what was written', async () => {
    showSheet({ answer: { status: 400, body: '{"error":"invalid_email"}' } });
    fireEvent.change(message(), { target: { value: 'Reply please' } });
    fireEvent.change(screen.getByLabelText('Your e-mail (optional, so we can answer)'), { target: { value: 'me@localhost' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect((await screen.findByRole('alert')).textContent).toBe('This e-mail address does not look right.');
    expect(message().value).toBe('Reply please');
    expect(screen.getByRole('button', { name: 'Send' })).toHaveProperty('disabled', false);
  });

  it('shows what is attached, the crash kind only with a crash report, and the screenshot with its Remove', async () => {
    const { layer } = showSheet();
    expect(screen.queryByLabelText('Crash')).toBeNull();
    const attached = () => document.querySelector('.lv-feedback-diagnostics pre')?.textContent;
    await vi.waitFor(() => expect(attached()).toMatch(/^Lorvane 0\.1\.3\nBuild: .+\nSystem: Test$/));
    fireEvent.click(screen.getByLabelText('Attach diagnostics (version, system and recent log)'));
    expect(screen.queryByText('See what is attached')).toBeNull();
    act(() => layer.reportBug());
    act(() => {
      layer.draft = { ...layer.draft!, screenshot: 'SkpFRw==', report: 'Thread 0 crashed', kind: 'crash' };
      layer.sendFeedback('idea');
    });
    expect(screen.getByLabelText('Crash')).toHaveProperty('checked', true);
    expect(screen.getByAltText('Attached screenshot').getAttribute('src')).toBe('data:image/jpeg;base64,SkpFRw==');
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(screen.queryByAltText('Attached screenshot')).toBeNull();
    expect(screen.getByRole('button', { name: 'Capture this window…' })).toBeTruthy();
  });
});

describe('the About card', () => {
  const shown = (stamp: BuildStamp) => {
    const calls = { copy: vi.fn(async (_: string) => undefined), feedback: vi.fn(), close: vi.fn() };
    render(<AboutCard version="0.1.3" stamp={stamp} copy={calls.copy} onFeedback={calls.feedback} onClose={calls.close} />);
    return calls;
  };
  const buildLine = () => document.querySelector('.lv-about-build')?.textContent ?? null;

  it.each([
    [{ time: '2026-12-17T09:30:00.000Z', commit: 'b9c5d79' }, /^Built .*2026.* · commit b9c5d79$/],
    [{ time: 'last Tuesday', commit: 'b9c5d79' }, /^Commit b9c5d79$/],
    [{ time: '2026-12-17T09:30:00.000Z', commit: null }, /^Built .*2026.*$/],
    [{ time: null, commit: null }, null],
  ])('names the build %j', (stamp, line) => {
    shown(stamp);
    expect(screen.getByText('Version 0.1.3')).toBeTruthy();
    if (line === null) expect(buildLine()).toBeNull();
    else expect(buildLine()).toMatch(line);
  });

  it('copies the commit, reading "Copied" for a moment', async () => {
    const { copy } = shown({ time: null, commit: 'b9c5d79' });
    fireEvent.click(screen.getByTitle('Copy'));
    await vi.waitFor(() => expect(screen.getByTitle('Copy').textContent).toBe('Copied'));
    expect(copy).toHaveBeenCalledWith('b9c5d79');
    await vi.waitFor(() => expect(screen.getByTitle('Copy').textContent).toBe('b9c5d79'), { timeout: 3000 });
  });

  it('closes on Escape and leads to the feedback sheet', () => {
    const { close, feedback } = shown({ time: null, commit: null });
    fireEvent.keyDown(screen.getByRole('button', { name: 'Close' }), { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Send feedback' }));
    expect([close.mock.calls.length, feedback.mock.calls.length]).toEqual([1, 1]);
  });

  it('stands over the sheet, which takes no keys meanwhile, and turns it to praise', () => {
    const { layer } = showSheet();
    act(() => layer.showAbout(true));
    const sheet = screen.getByLabelText('Message');
    expect(sheet.closest('[inert]')).not.toBeNull();
    fireEvent.keyDown(sheet, { key: 'Escape' });
    expect(layer.mode).toBe('sheet');
    fireEvent.click(screen.getByRole('button', { name: 'Send feedback' }));
    expect([layer.about, layer.draft?.kind]).toEqual([false, 'praise']);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { EMAIL_KEY } from './draft';
import { HANDOFF_KEY, storeHandoff } from './handoff';
import { memoryStorage, SCREENSHOT, supportLayer } from './supportFixture';
import { LAST_CHECK_KEY } from './updates';

afterEach(() => window.localStorage.clear());

// Lets the layer's awaited calls to the stand-in core run.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('sending feedback', () => {
  it('stores the e-mail of a message sent and thanks; a rejected address keeps the message and the stored e-mail', async () => {
    window.localStorage.setItem(EMAIL_KEY, 'old@example.org');
    const rejected = supportLayer({ answer: { status: 400, body: '{"error":"invalid_email"}' } });
    rejected.layer.sendFeedback('idea');
    expect(rejected.layer.draft?.email).toBe('old@example.org');
    rejected.layer.edit({ message: 'Please add arrows', email: 'new@' });
    await rejected.layer.send();
    expect(rejected.layer.phase).toBe('editing');
    expect(rejected.layer.sheetError).toBe('This e-mail address does not look right.');
    expect(rejected.layer.draft?.message).toBe('Please add arrows');
    expect(window.localStorage.getItem(EMAIL_KEY)).toBe('old@example.org');

    const sent = supportLayer();
    sent.layer.sendFeedback('idea');
    sent.layer.edit({ message: 'Please add arrows', email: ' new@example.org ' });
    await sent.layer.send();
    expect(sent.layer.phase).toBe('sent');
    expect(window.localStorage.getItem(EMAIL_KEY)).toBe('new@example.org');
    expect(sent.posted[0]).toMatchObject({ kind: 'idea', email: 'new@example.org', locale: 'en', platform: 'linux', version: '0.1.3' });
    sent.layer.closeSheet();
    expect(sent.layer.draft).toBeNull();
  });

  it.each([
    [{ status: 429 }, 'Too many messages for now. Please try again later.'],
    [{ status: 503 }, 'The message could not be sent. Check your connection and try again.'],
    ['offline', 'The message could not be sent. Check your connection and try again.'],
  ] as const)('shows what went wrong with %j and lets the user try again', async (answer, text) => {
    const { layer } = supportLayer({ answer });
    layer.sendFeedback('other');
    layer.edit({ message: 'hello' });
    await layer.send();
    expect([layer.phase, layer.sheetError]).toEqual(['editing', text]);
  });

  it('sends a crash report inside the attached diagnostics only', async () => {
    const { layer, notifications, posted } = supportLayer({ crashReport: 'Thread 0 crashed' });
    layer.start();
    await settle();
    const offer = notifications.toasts[0];
    expect([offer.text, offer.detail, offer.action?.label]).toEqual(['Lorvane had a problem last time', 'Sending a report helps us fix it.', 'Send report']);
    offer.action!.run();
    layer.sendFeedback('idea');
    expect(layer.draft).toMatchObject({ kind: 'crash', report: 'Thread 0 crashed' });
    layer.edit({ message: 'It crashed on start' });
    await layer.send();
    expect((posted[0] as { diagnostics: string }).diagnostics).toMatch(/^Thread 0 crashed\n\nLorvane 0\.1\.3\nBuild: /);
  });
});

describe('reporting an error', () => {
  it('puts the error in a bug report once, however often it is reported', () => {
    const { layer } = supportLayer();
    layer.sendFeedback('praise');
    layer.reportError('io', 'disk full');
    layer.reportError('io', 'disk full');
    expect(layer.mode).toBe('sheet');
    expect(layer.draft?.kind).toBe('bug');
    expect(layer.draft?.message).toBe('This error was shown:\nio\ndisk full\n\n');
  });
});

describe('reporting a bug with a picture', () => {
  it('opens the sheet at once when the window cannot capture, and when no picture came', async () => {
    const blind = supportLayer({ canCapture: false });
    blind.layer.reportBug();
    await settle();
    expect([blind.layer.mode, blind.window.captureWindow.mock.calls.length]).toEqual(['sheet', 0]);

    const none = supportLayer();
    none.window.captureWindow.mockResolvedValueOnce(null as never);
    none.layer.reportBug();
    await settle();
    expect(none.layer.mode).toBe('sheet');
  });

  it('shows the screenshot here when the window is empty, and attaches the marked-up picture', async () => {
    const { layer, window, calls } = supportLayer();
    layer.reportBug();
    expect(layer.mode).toBe('capturing');
    layer.sendFeedback('idea');
    expect(layer.mode).toBe('capturing');
    await settle();
    expect(window.showScreenshot).toHaveBeenCalledWith(SCREENSHOT);
    expect(layer.mode).toBe('picture');
    await layer.attachPicture();
    expect(calls.feedbackImage).toHaveBeenCalledWith(9, [], null, null);
    expect([layer.mode, layer.draft?.screenshot]).toEqual(['sheet', 'SkpFRw==']);
  });

  it('says so when the picture cannot be attached, and stays on the picture', async () => {
    const { layer, calls, notifications } = supportLayer();
    calls.feedbackImage.mockRejectedValueOnce({ code: 'io', message: 'encoder gone' });
    layer.reportBug();
    await settle();
    await layer.attachPicture();
    expect(layer.mode).toBe('picture');
    expect(notifications.toasts.map((t) => [t.kind, t.text, t.detail])).toEqual([['error', 'The picture could not be attached', 'encoder gone']]);
  });

  it('hands the screenshot to a new window when this one shows a picture, which shows it 300 ms after it starts', async () => {
    const storage = memoryStorage();
    const first = supportLayer({ showing: true, storage });
    first.layer.reportBug();
    first.layer.edit({ message: 'the arrow is off' });
    await settle();
    expect(first.calls.newWindow).toHaveBeenCalled();
    expect([first.layer.mode, first.layer.draft]).toEqual(['closed', null]);
    expect(first.window.showScreenshot).not.toHaveBeenCalled();

    const second = supportLayer({ storage });
    second.setNow(1_800_000_000_000 + 2_000);
    second.layer.start();
    expect(second.layer.draft?.message).toBe('the arrow is off');
    expect(storage.items.has(HANDOFF_KEY)).toBe(false);
    await second.advance(299);
    expect(second.window.showScreenshot).not.toHaveBeenCalled();
    await second.advance(1);
    expect(second.window.showScreenshot).toHaveBeenCalledWith(SCREENSHOT);
    expect(second.layer.mode).toBe('picture');
  });

  it('keeps the draft and opens the sheet when the hand-off cannot be stored or the window not opened', async () => {
    const full = { ...memoryStorage(), setItem: () => { throw new Error('QuotaExceededError'); } };
    const refused = supportLayer({ showing: true, storage: full });
    refused.layer.reportBug();
    await settle();
    expect(refused.layer.mode).toBe('sheet');
    expect(refused.notifications.toasts.map((t) => t.text)).toEqual(['The screenshot could not be opened']);

    const storage = memoryStorage();
    const noWindow = supportLayer({ showing: true, storage });
    noWindow.calls.newWindow.mockRejectedValueOnce({ code: 'io', message: 'no display' });
    noWindow.layer.reportBug();
    await settle();
    expect([noWindow.layer.mode, noWindow.layer.draft?.kind, storage.items.has(HANDOFF_KEY)]).toEqual(['sheet', 'bug', false]);
  });

  it('ignores a hand-off older than a minute', async () => {
    const storage = memoryStorage();
    storeHandoff(storage, { summary: SCREENSHOT, draft: { kind: 'bug', message: 'late', email: '', attach: true, screenshot: null, report: null } }, 0);
    const late = supportLayer({ storage });
    late.setNow(60_001);
    late.layer.start();
    await late.advance(1000);
    expect([late.layer.draft, late.window.showScreenshot.mock.calls.length]).toEqual([null, 0]);
  });
});

describe('the automatic update check', () => {
  it.each([
    ['the preference is off', { autoUpdates: false }, null, 0],
    ['updates are not supported', { updatesSupported: false }, null, 0],
    ['it ran an hour ago', {}, String(1_800_000_000_000 - 3_600_000), 0],
    ['the stored time lies in the future', {}, String(1_800_000_000_000 + 3_600_000), 1],
    ['it never ran', {}, null, 1],
  ] as const)('when %s runs %i times, 20 s after the start', async (_, setUp, stored, checks) => {
    if (stored !== null) window.localStorage.setItem(LAST_CHECK_KEY, stored);
    const { layer, calls, advance } = supportLayer(setUp);
    layer.start();
    await advance(19_999);
    expect(calls.updateCheck).not.toHaveBeenCalled();
    await advance(1);
    expect(calls.updateCheck).toHaveBeenCalledTimes(checks);
    if (checks) expect(window.localStorage.getItem(LAST_CHECK_KEY)).toBe(String(1_800_000_000_000 + 20_000));
  });

  it('offers a found update in a toast that opens the dialog', async () => {
    const { layer, notifications, advance } = supportLayer({ update: { version: '0.2.0', currentVersion: '0.1.3', notes: null } });
    layer.start();
    await advance(20_000);
    const toast = notifications.toasts[0];
    expect([toast.text, toast.detail, toast.action?.label]).toEqual(['Lorvane 0.2.0 is available', 'Restart to install it.', 'Update…']);
    toast.action!.run();
    expect(layer.update).toEqual({ state: 'found', info: { version: '0.2.0', currentVersion: '0.1.3', notes: null } });
  });
});

describe('installing an update', () => {
  it('follows the download, cannot be closed while it runs, and shows a failure', async () => {
    const { layer, calls, progress } = supportLayer({ update: { version: '0.2.0', currentVersion: '0.1.3', notes: 'Faster' } });
    let fail: (reason: unknown) => void = () => undefined;
    calls.updateInstall.mockImplementationOnce(() => new Promise((_, reject) => void (fail = reject)));
    await layer.checkForUpdates();
    const installing = layer.install();
    await settle();
    expect(layer.update).toEqual({ state: 'installing', percent: null });
    progress[0]({ downloaded: 250, total: 1000 });
    expect(layer.update).toEqual({ state: 'installing', percent: 25 });
    layer.closeUpdate();
    expect(layer.update?.state).toBe('installing');
    fail({ code: 'unavailable', message: 'update failed: bad signature' });
    await installing;
    expect(layer.update).toEqual({ state: 'failed', message: 'update failed: bad signature' });
    expect(progress).toHaveLength(0);
  });

  it.each([
    [null, { state: 'current', version: '0.1.3' }],
    ['fail', { state: 'failed', message: 'updates are not available in this build' }],
  ] as const)('checks by hand: %s', async (answer, dialog) => {
    const { layer, calls } = supportLayer();
    if (answer === 'fail') calls.updateCheck.mockRejectedValueOnce({ code: 'unavailable', message: 'updates are not available in this build' });
    await layer.checkForUpdates();
    expect(layer.update).toEqual(dialog);
  });
});

describe('diagnostics and the log', () => {
  it('copies the diagnostics with the build line and says so, or says that the copy failed', async () => {
    const { layer, calls, notifications } = supportLayer();
    await layer.copyDiagnostics();
    expect(calls.writeClipboardText.mock.calls[0][0]).toMatch(/^Lorvane 0\.1\.3\nBuild: .+ · commit .+\nSystem: Test$/);
    calls.writeClipboardText.mockRejectedValueOnce({ code: 'io', message: 'no clipboard' });
    await layer.copyDiagnostics();
    expect(notifications.toasts.map((t) => [t.category, t.text, t.detail])).toEqual([
      ['clipboard', 'Diagnostics copied', undefined], ['error', 'Copy failed', 'no clipboard'],
    ]);
  });

  it('reveals the log file, or says why it could not', async () => {
    const { layer, calls, notifications } = supportLayer();
    await layer.showLog();
    expect(calls.revealInFolder).toHaveBeenCalledWith('/home/u/.local/state/app.lorvane.Lorvane/lorvane.log');
    calls.revealInFolder.mockRejectedValueOnce({ code: 'io', message: 'no file manager' });
    await layer.showLog();
    expect(notifications.toasts.map((t) => [t.text, t.detail])).toEqual([['The log file could not be shown', 'no file manager']]);
  });
});

describe('the browser fallback', () => {
  it('opens the feedback page with the form in the address and closes the sheet, or says it could not', async () => {
    const { layer, calls } = supportLayer();
    layer.sendFeedback('idea');
    layer.edit({ message: 'More colours' });
    await layer.continueInBrowser();
    expect(calls.openUrl.mock.calls[0][0]).toMatch(/^https:\/\/lorvane\.example\/feedback#feedback=j[A-Za-z0-9_-]+$/);
    expect(layer.mode).toBe('closed');
    expect(layer.draft?.message).toBe('More colours');

    calls.openUrl.mockRejectedValueOnce({ code: 'io', message: 'no browser' });
    layer.sendFeedback('idea');
    await layer.continueInBrowser();
    expect([layer.mode, layer.sheetError]).toEqual(['sheet', 'The feedback page could not be opened.']);
  });
});

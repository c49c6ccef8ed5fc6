import { describe, expect, it } from 'vitest';
import { documentWindow, DRAGGED } from './documentWindowFixture';
import type { SendTarget, SheetAnswer } from './exportSheet';
import { sendToTarget } from './sendAction';

const tile = (id: string, group: SendTarget['group'], label: string): SendTarget =>
  ({ id, group, label, icon: null, tint: '#6b7280', monogram: label[0], hint: null, disabled: null });

const COPY = tile('copy', 'copy', 'Copy');
const REDDIT = tile('social:reddit', 'social', 'Reddit');
const MAIL = tile('system:Mail ', 'system', 'Mail');
const CLOUD = tile('cloud:/home/me/Dropbox', 'cloud', 'Dropbox');
const jpeg90: SheetAnswer = { format: 'jpeg', quality: 90, lossless: false, compress: true };

describe('the send action', () => {
  it('copies the flattened picture with its toast', async () => {
    const { w, calls, toasts } = documentWindow();
    await sendToTarget(w, COPY);
    expect(calls).toEqual(['copyFlattened']);
    expect(toasts()).toEqual([['clipboard', 'Copied 100×80 to the clipboard', null]]);
  });

  it("copies silently for a social site, then opens the site's post page", async () => {
    const { w, calls, backend, toasts } = documentWindow();
    await sendToTarget(w, REDDIT, jpeg90);
    expect(calls).toEqual(['copyFlattened', 'openUrl']);
    expect(backend.openUrl).toHaveBeenCalledWith('https://www.reddit.com/submit?type=IMAGE');
    expect(toasts()).toEqual([['share', 'Picture copied: paste it into your Reddit post', null]]);
  });

  it("tells on the social share's toast what the silent copy found: warnings and unverified redactions", async () => {
    const { w, backend, toasts } = documentWindow();
    backend.copyFlattened.mockResolvedValueOnce({ width: 100, height: 80, warnings: ['e1: emoji missing'], redactionsVerified: false } as never);
    await sendToTarget(w, REDDIT);
    expect(toasts()).toEqual([['share', 'Picture copied: paste it into your Reddit post', 'e1: emoji missing\nRedactions NOT verified']]);
  });

  it('opens nothing when the copy failed or was refused', async () => {
    const failed = documentWindow();
    failed.backend.copyFlattened.mockRejectedValueOnce({ code: 'io', message: 'no clipboard' });
    await sendToTarget(failed.w, REDDIT);
    expect(failed.backend.openUrl).not.toHaveBeenCalled();
    expect(failed.toasts()).toEqual([['error', 'io', 'no clipboard']]);
    const animation = documentWindow({ picture: { format: 'gif', path: '/p/a.gif', fileName: 'a.gif' } });
    await sendToTarget(animation.w, REDDIT);
    expect(animation.calls).toEqual([]);
    expect(animation.toasts()).toEqual([['clipboard', 'Copy is not available for animations and videos', null]]);
  });

  it('reports a site that cannot be opened, without claiming the post is ready', async () => {
    const { w, backend, toasts } = documentWindow();
    backend.openUrl.mockRejectedValueOnce({ code: 'io', message: 'no browser' });
    await sendToTarget(w, REDDIT);
    expect(toasts()).toEqual([['error', 'io', 'no browser']]);
  });

  it("prepares the file in the sheet's picture format, then shares it under the service's own title", async () => {
    const { w, calls, backend } = documentWindow();
    await sendToTarget(w, MAIL, jpeg90);
    expect(calls).toEqual(['prepareDrag', 'shareFile']);
    expect(backend.prepareDrag.mock.calls[0].slice(2, 5)).toEqual(['shot.final.jpg', null, { format: 'jpeg', quality: 90 }]);
    expect(backend.shareFile).toHaveBeenCalledExactlyOnceWith('Mail ', DRAGGED.path);
  });

  it("uses the window's drag format for an extra choice or without an answer", async () => {
    for (const answer of [{ ...jpeg90, format: 'webp', extra: 'lorvane' } as SheetAnswer, undefined]) {
      const { w, backend } = documentWindow({ storedFormat: 'bmp' });
      await sendToTarget(w, MAIL, answer);
      expect(backend.prepareDrag.mock.calls[0].slice(2, 5)).toEqual(['shot.final.bmp', null, { format: 'bmp' }]);
    }
  });

  it('shares nothing when no file could be prepared, and reports a failed share', async () => {
    const unprepared = documentWindow();
    unprepared.backend.prepareDrag.mockRejectedValueOnce({ code: 'io', message: 'disk full' });
    await sendToTarget(unprepared.w, MAIL);
    expect(unprepared.backend.shareFile).not.toHaveBeenCalled();
    const refused = documentWindow();
    refused.backend.shareFile.mockRejectedValueOnce({ code: 'unavailable', message: '“Mail ” is not available' });
    await sendToTarget(refused.w, MAIL);
    expect(refused.toasts()).toEqual([['error', 'unavailable', '“Mail ” is not available']]);
  });

  it('leaves cloud folders to the export flow', async () => {
    const { w, calls } = documentWindow();
    await sendToTarget(w, CLOUD, jpeg90);
    expect(calls).toEqual([]);
  });
});

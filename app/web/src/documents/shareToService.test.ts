import { describe, expect, it } from 'vitest';
import { documentWindow, DRAGGED } from './documentWindowFixture';
import { shareToService } from './shareToService';

describe('sharing from the Share menu', () => {
  it('asks for a picture first when none is shown', async () => {
    const { w, calls, toasts } = documentWindow({ picture: null });
    await shareToService(w, 'Mail');
    expect(calls).toEqual([]);
    expect(toasts()).toEqual([['share', 'Open an image first', null]]);
  });

  it('makes the drag file in the stored format the desktop picture', async () => {
    const { w, calls, backend } = documentWindow({ storedFormat: 'png' });
    await shareToService(w, '@desktop');
    expect(calls).toEqual(['prepareDrag', 'setDesktopPicture']);
    expect(backend.prepareDrag.mock.calls[0].slice(2, 5)).toEqual(['shot.final.png', null, { format: 'png' }]);
    expect(backend.setDesktopPicture).toHaveBeenCalledExactlyOnceWith(DRAGGED.path);
  });

  it('hands the drag file to the service of that title, and reports a refusal', async () => {
    const { w, calls, backend, toasts } = documentWindow();
    backend.shareFile.mockRejectedValueOnce({ code: 'unavailable', message: '“AirDrop” is not available' });
    await shareToService(w, 'AirDrop');
    expect(calls).toEqual(['prepareDrag']);
    expect(backend.shareFile).toHaveBeenCalledExactlyOnceWith('AirDrop', DRAGGED.path);
    expect(toasts()).toEqual([['error', 'unavailable', '“AirDrop” is not available']]);
  });

  it('does nothing more while the window is busy', async () => {
    const { w, controller, calls, toasts } = documentWindow();
    controller.busy = true;
    await shareToService(w, 'Mail');
    expect([calls, toasts()]).toEqual([[], []]);
  });
});

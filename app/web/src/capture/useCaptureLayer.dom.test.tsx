import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import { WindowController, type WindowCalls } from '../main/windowController';
import type { CaptureLayer } from './captureLayer';
import { useCaptureLayer } from './useCaptureLayer';

afterEach(cleanup);

it('counts the screens again whenever the window gains focus, and stops listening when the page goes', async () => {
  const stops = vi.fn();
  const screenCount = vi.fn(async () => 1);
  const backend = new Proxy({ screenCount }, {
    get: (target, name) => (name in target ? target[name as 'screenCount'] : name.toString().startsWith('on') ? async () => stops : async () => null),
  }) as unknown as Backend;
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  let layer!: CaptureLayer;
  function Window() {
    layer = useCaptureLayer(backend, controller);
    return <span>{layer.screenChoice ? 'choose' : 'one'}</span>;
  }
  const { container, unmount } = render(<Window />);
  await act(async () => undefined);
  expect(container.textContent).toBe('one');
  screenCount.mockResolvedValue(2);
  await act(async () => void window.dispatchEvent(new Event('focus')));
  expect(container.textContent).toBe('choose');
  unmount();
  expect(stops).toHaveBeenCalledTimes(3);
  screenCount.mockClear();
  window.dispatchEvent(new Event('focus'));
  expect(screenCount).not.toHaveBeenCalled();
});

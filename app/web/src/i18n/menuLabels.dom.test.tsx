import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { testMock } from '../mock/testing';
import { localiser, useMenuLabels } from './index';

afterEach(async () => {
  await act(() => localiser.choose('system'));
  window.localStorage.clear();
});

it('relabels the native menu once the editor is up and again after every change of language', async () => {
  const { backend } = testMock();
  const sent = vi.spyOn(backend, 'setMenuLabels');
  const english = await backend.menuStrings();
  renderHook(() => useMenuLabels(backend));
  await waitFor(() => expect(sent).toHaveBeenCalledTimes(1));
  // Each English label maps to its text in the active language; a label without a translation to itself.
  expect(sent).toHaveBeenLastCalledWith(Object.fromEntries(english.map((label) => [label, label])));
  await act(() => localiser.choose('de'));
  await waitFor(() => expect(sent).toHaveBeenCalledTimes(2));
  expect(document.documentElement.lang).toBe('de');
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { supportLayer } from './supportFixture';
import type { SupportLayer } from './supportLayer';
import { UpdateDialog } from './UpdateDialog';

afterEach(cleanup);

function Dialog({ layer }: { layer: SupportLayer }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => layer.subscribe(redraw), [layer]);
  return layer.update && <UpdateDialog layer={layer} update={layer.update} />;
}

describe('the update dialog', () => {
  it('puts the focus on "Install and restart", then shows the download and cannot be closed meanwhile', async () => {
    const { layer, calls, progress } = supportLayer({ update: { version: '0.2.0', currentVersion: '0.1.3', notes: 'Faster tiles' } });
    calls.updateInstall.mockImplementationOnce(() => new Promise(() => undefined));
    let answer: (info: Json) => void = () => undefined;
    calls.updateCheck.mockImplementationOnce(() => new Promise((resolve) => void (answer = resolve)));
    render(<Dialog layer={layer} />);
    act(() => void layer.checkForUpdates());
    expect(screen.getByRole('status').textContent).toBe('Checking for updates…');
    act(() => answer({ version: '0.2.0', currentVersion: '0.1.3', notes: 'Faster tiles' }));
    await screen.findByText('Lorvane 0.2.0 is available');
    expect(screen.getByText('You have 0.1.3.')).toBeTruthy();
    expect(screen.getByText('Faster tiles')).toBeTruthy();
    // The focus moves once the dialog has settled, which a loaded machine may draw in two steps.
    await vi.waitFor(() => expect(document.activeElement?.textContent).toBe('Install and restart'));
    fireEvent.click(screen.getByRole('button', { name: 'Install and restart' }));
    await screen.findByText('Downloading…');
    await vi.waitFor(() => expect(progress).toHaveLength(1));
    act(() => progress[0]({ downloaded: 3, total: 4 }));
    expect(screen.getByText('Downloading… 75%')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Close' })).toHaveProperty('disabled', true);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('says when Lorvane is up to date, and closes on Escape', async () => {
    const { layer } = supportLayer();
    render(<Dialog layer={layer} />);
    await act(() => layer.checkForUpdates());
    expect(screen.getByText('Lorvane is up to date (0.1.3).')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Close' }), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { Notifications } from '../notify/notifications';
import { SidePanel } from './SidePanel';

afterEach(cleanup);

const photo = {
  docId: 1, path: '/p/a.jpg', fileName: 'a.jpg', format: 'jpeg', fileSize: 2048, width: 40, height: 30,
  iccProfile: null, colorConverted: false, sourceBitDepth: 8, hasAlpha: false, derived: false,
};

it('shows the file facts of the picture under a C locale, where the system names no language', async () => {
  const language = vi.spyOn(navigator, 'language', 'get').mockReturnValue('C');
  const fileStat = vi.fn(async () => ({ exists: true, isDir: false, size: 5 * 1024 * 1024, modifiedMs: Date.UTC(2024, 2, 5) }));
  const imageMetadata = vi.fn(async () => ({}));
  render(<SidePanel tab="info" current={photo} notifications={new Notifications()} backend={{ fileStat, imageMetadata }} onClose={() => undefined} />);
  await waitFor(() => expect(screen.getByText('5.0 MB')).toBeTruthy());
  expect(screen.getByText('Modified')).toBeTruthy();
  expect(fileStat).toHaveBeenCalledWith('/p/a.jpg');
  language.mockRestore();
});

it('asks for an image when none is shown', () => {
  render(<SidePanel tab="info" current={null} notifications={new Notifications()} backend={{ fileStat: vi.fn(), imageMetadata: vi.fn() }} onClose={() => undefined} />);
  expect(screen.getByText('Open an image to see its details.')).toBeTruthy();
});

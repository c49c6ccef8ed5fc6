import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { InfoPanel } from './InfoPanel';

afterEach(cleanup);

const photo = (path: string) => ({
  docId: 1, path, fileName: path.split('/').pop()!, format: 'jpeg', fileSize: 2048, width: 40, height: 30,
  iccProfile: null, colorConverted: false, sourceBitDepth: 8, hasAlpha: false, derived: false,
});
const editedPicture = { ...photo('/tmp/store/edit-2.png'), docId: 2, format: 'png', width: 20, height: 15, derived: true };

const TAKEN = {
  cameraMake: 'Canon', cameraModel: 'Canon EOS R5', exposureTime: '1/250 s', fNumber: 2.8, iso: 100,
  dateTaken: '2024-03-05T14:07:09+01:00', gps: { latitude: 47.37694, longitude: -8.54166, altitudeM: 408 },
  entries: [
    { group: 'Image', tag: 'Make', value: 'Canon' },
    { group: 'GPS', tag: 'GPSLatitude', value: '47/1' },
    { group: 'GPS', tag: 'GPSLongitude', value: '8/1' },
  ],
};

const calls = (metadata: (path: string) => Promise<Json>) => ({
  fileStat: vi.fn(async () => ({ exists: true, isDir: false, size: 2048, modifiedMs: Date.UTC(2024, 2, 5) })),
  imageMetadata: vi.fn(metadata),
});

describe('the metadata sections', () => {
  it('show the camera, its exposure and date, and the location only when asked', async () => {
    const backend = calls(async () => TAKEN);
    render(<InfoPanel current={photo('/p/a.jpg')} edited={null} backend={backend} />);
    expect(screen.getByText('Reading metadata…')).toBeTruthy();
    await screen.findByText('Canon EOS R5');
    expect(screen.getByText('1/250 s · f/2.8 · ISO 100')).toBeTruthy();
    expect(screen.getByText('5 Mar 2024, 14:07 (+01:00)')).toBeTruthy();
    expect(screen.queryByText(/47\.3769/)).toBeNull();
    expect(screen.getByText('Hidden (2 values)')).toBeTruthy();
    expect(screen.queryByText('GPSLatitude')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(screen.getByText('47.3769° N, 8.5417° W · 408 m')).toBeTruthy();
    expect(screen.getByText('GPSLatitude')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Hide' }).title).toBe('Hide location');
    expect(backend.imageMetadata).toHaveBeenCalledWith('/p/a.jpg');
  });

  it('hide the location again for another path', async () => {
    const backend = calls(async () => TAKEN);
    const { rerender } = render(<InfoPanel current={photo('/p/a.jpg')} edited={null} backend={backend} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Show' }));
    expect(screen.getByText(/47\.3769/)).toBeTruthy();
    rerender(<InfoPanel current={photo('/p/b.jpg')} edited={null} backend={backend} />);
    await waitFor(() => expect(backend.imageMetadata).toHaveBeenCalledWith('/p/b.jpg'));
    await screen.findByRole('button', { name: 'Show' });
    expect(screen.queryByText(/47\.3769/)).toBeNull();
  });

  it.each([
    ['an empty record', async () => ({ entries: [] }), 'This file has no camera or EXIF metadata.'],
    ['a failure', async () => Promise.reject({ code: 'not_found', message: '/p/a.jpg does not exist' }),
      'Could not read metadata: /p/a.jpg does not exist'],
    ['an answer that is no record', async () => 'garbage', 'Could not read metadata: the metadata answer is not readable'],
  ] as Array<[string, () => Promise<Json>, string]>)('say so for %s', async (_, metadata, text) => {
    render(<InfoPanel current={photo('/p/a.jpg')} edited={null} backend={calls(metadata)} />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByText('Camera')).toBeNull();
  });
});

it('describes an edited picture by its own pixels and the metadata of its original file', async () => {
  const backend = calls(async () => TAKEN);
  render(<InfoPanel current={photo('/p/a.jpg')} edited={editedPicture} backend={backend} />);
  expect(screen.getByText('Edited image (not saved yet)')).toBeTruthy();
  expect(screen.getByText('20 × 15 px')).toBeTruthy();
  expect(screen.getByText('Metadata of the original file.')).toBeTruthy();
  await screen.findByText('Canon EOS R5');
  expect(screen.queryByText('File size')).toBeNull();
  expect(screen.queryByText('Modified')).toBeNull();
  expect(backend.fileStat).not.toHaveBeenCalled();
  expect(backend.imageMetadata).toHaveBeenCalledWith('/p/a.jpg');
});

it('asks for no metadata of a capture, which has no file', () => {
  const backend = calls(async () => TAKEN);
  const capture = { ...photo('Screenshot 2026-12-17.png'), derived: true };
  render(<InfoPanel current={capture} edited={null} backend={backend} />);
  expect(screen.getByText('Edited image (not saved yet)')).toBeTruthy();
  expect(screen.queryByText('Reading metadata…')).toBeNull();
  expect(backend.imageMetadata).not.toHaveBeenCalled();
});

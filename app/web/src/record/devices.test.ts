import { describe, expect, it } from 'vitest';
import { cameraChoices, camerasToRemember } from './devices';

const camera = (deviceId: string, label: string) => ({ kind: 'videoinput' as const, deviceId, label });

describe('the camera menu', () => {
  it('leaves out desk view cameras, names unnamed ones, and fills labels from the remembered ones', () => {
    const inputs = [
      camera('a', 'FaceTime HD'), camera('b', 'Desk View Camera'), camera('c', 'deskview'), camera('d', ''), camera('e', ''),
      camera('', 'No id'), { kind: 'audioinput' as const, deviceId: 'm', label: 'Mic' },
    ];
    expect(cameraChoices(inputs, [{ id: 'd', label: 'USB Camera' }])).toEqual([
      { id: 'a', label: 'FaceTime HD' }, { id: 'd', label: 'USB Camera' }, { id: 'e', label: 'Camera 3' },
    ]);
  });

  it('shows the remembered cameras while the webview hides their ids', () => {
    const remembered = [{ id: 'x', label: 'Studio Cam' }, { id: 'y', label: 'Desk  View' }];
    expect(cameraChoices([camera('', '')], remembered)).toEqual([{ id: 'x', label: 'Studio Cam' }]);
    expect(camerasToRemember([camera('', ''), camera('z', 'Z')])).toEqual([{ id: 'z', label: 'Z' }]);
  });
});

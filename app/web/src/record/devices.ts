// The cameras and microphones the recording bar offers: what the webview and the core list, checked,
// with the names remembered from earlier takes.

import { t } from '../i18n';
import type { CameraDevice } from './recordStore';

export interface AudioInput {
  id: string;
  name: string;
}

export type VideoInput = Pick<MediaDeviceInfo, 'kind' | 'deviceId' | 'label'>;

// A desk view camera films the desk from above: never a face for the bubble.
const DESK_VIEW = /desk\s*view/i;

// The webview's cameras with a device id, named by their own label or the one remembered for that id;
// the remembered list when the webview names none (it hides ids until the camera was allowed once).
export function cameraChoices(inputs: readonly VideoInput[], remembered: readonly CameraDevice[]): CameraDevice[] {
  const known = new Map(remembered.map((d) => [d.id, d.label]));
  const listed = inputs
    .filter((d) => d.kind === 'videoinput' && d.deviceId !== '')
    .map((d) => ({ id: d.deviceId, label: d.label || (known.get(d.deviceId) ?? '') }));
  return (listed.length ? listed : [...remembered])
    .filter((d) => !DESK_VIEW.test(d.label))
    .map((d, i) => (d.label ? d : { id: d.id, label: t('Camera {n}', { n: i + 1 }) }));
}

// The cameras worth remembering: those with an id, as {id, label}.
export const camerasToRemember = (inputs: readonly VideoInput[]): CameraDevice[] =>
  inputs.filter((d) => d.kind === 'videoinput' && d.deviceId !== '').map((d) => ({ id: d.deviceId, label: d.label }));

export function readAudioInputs(answer: unknown): AudioInput[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((d): d is AudioInput => typeof d === 'object' && d !== null && typeof d.id === 'string' && typeof d.name === 'string');
}

export async function videoInputs(): Promise<VideoInput[]> {
  try {
    return await navigator.mediaDevices.enumerateDevices();
  } catch {
    return [];
  }
}

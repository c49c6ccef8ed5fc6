// The camera's picture for the bubble: the chosen device, else the default one, else none; and the
// cameras the system offers, remembered for the bar's menu.

import { camerasToRemember } from './devices';
import { CAMERA_DEVICES, writeStored } from './recordStore';

const VIDEO = { width: 1280, height: 720 };

export type MediaDevicesLike = Pick<MediaDevices, 'getUserMedia' | 'enumerateDevices'>;

// A stream from the device, or from the default camera when the device fails; null when both fail.
export async function openCamera(devices: MediaDevicesLike | undefined, deviceId: string | null): Promise<MediaStream | null> {
  if (!devices) return null;
  const attempt = (video: MediaTrackConstraints) => devices.getUserMedia({ video, audio: false }).catch(() => null);
  const chosen = deviceId ? await attempt({ ...VIDEO, deviceId: { exact: deviceId } }) : null;
  return chosen ?? attempt({ ...VIDEO });
}

export const stopStream = (stream: MediaStream | null) => stream?.getTracks().forEach((track) => track.stop());

export async function rememberCameras(devices: MediaDevicesLike | undefined): Promise<void> {
  const listed = camerasToRemember(await devices?.enumerateDevices().catch(() => []) ?? []);
  if (listed.length) writeStored(CAMERA_DEVICES, listed);
}

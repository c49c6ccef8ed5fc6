// The recording choices kept in the page's storage between takes: each stored as JSON text, and a value
// that is missing, unreadable or fails its key's check reads as the key's default.

import { emojiById } from '../annotate/palette/emojiCatalogue';
import { readJsonSetting, writeSetting } from '../storage';

export type Pointer = 'normal' | 'big' | 'hidden';

export interface CameraDevice {
  id: string;
  label: string;
}

interface StoredKey<T> {
  key: string;
  valid: (value: unknown) => value is T;
  fallback: T;
}

const isBoolean = (v: unknown): v is boolean => typeof v === 'boolean';
const isDevice = (v: unknown): v is string | null => v === null || (typeof v === 'string' && v !== '');
const isPointer = (v: unknown): v is Pointer => v === 'normal' || v === 'big' || v === 'hidden';
const isEmoji = (v: unknown): v is string => typeof v === 'string' && emojiById(v) !== undefined;
const isCameraList = (v: unknown): v is CameraDevice[] =>
  Array.isArray(v) && v.every((d) => typeof d === 'object' && d !== null && typeof d.id === 'string' && typeof d.label === 'string');

export const RECORD_AUDIO: StoredKey<boolean> = { key: 'tavrik.recordAudio', valid: isBoolean, fallback: false };
export const RECORD_SYSTEM_AUDIO: StoredKey<boolean> = { key: 'tavrik.recordSystemAudio', valid: isBoolean, fallback: false };
export const RECORD_MIC_DEVICE: StoredKey<string | null> = { key: 'tavrik.recordMicDevice', valid: isDevice, fallback: null };
export const RECORD_CAMERA: StoredKey<boolean> = { key: 'tavrik.recordCamera', valid: isBoolean, fallback: false };
export const RECORD_CAMERA_DEVICE: StoredKey<string | null> = { key: 'tavrik.recordCameraDevice', valid: isDevice, fallback: null };
export const CAMERA_DEVICES: StoredKey<CameraDevice[]> = { key: 'tavrik.cameraDevices', valid: isCameraList, fallback: [] };
export const RECORD_POINTER: StoredKey<Pointer> = { key: 'tavrik.recordPointer', valid: isPointer, fallback: 'normal' };
export const LIVE_EMOJI: StoredKey<string> = { key: 'tavrik.liveEmoji', valid: isEmoji, fallback: '1f44d' };

export function readStored<T>({ key, valid, fallback }: StoredKey<T>): T {
  const value = readJsonSetting(key);
  return valid(value) ? value : fallback;
}

export function writeStored<T>({ key }: StoredKey<T>, value: T): void {
  writeSetting(key, JSON.stringify(value));
}

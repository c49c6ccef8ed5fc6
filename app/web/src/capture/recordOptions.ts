// The sources a recording starts with: the choices the recording bar keeps in the page's storage, as far
// as this system can record them.

import type { JsonRecord } from '../backend/records';
import { readSetting } from '../storage';
import type { Capabilities } from './capabilities';

export type Pointer = 'normal' | 'big' | 'hidden';

// A stored value that is missing, unreadable or fails its check gives the default.
function stored<T>(key: string, valid: (value: unknown) => value is T, fallback: T): T {
  try {
    const value: unknown = JSON.parse(readSetting(key) ?? 'null');
    return valid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

const isBoolean = (v: unknown): v is boolean => typeof v === 'boolean';
const isDevice = (v: unknown): v is string | null => v === null || (typeof v === 'string' && v !== '');
const isPointer = (v: unknown): v is Pointer => v === 'normal' || v === 'big' || v === 'hidden';

export function recordOptions(capabilities: Capabilities | null): JsonRecord {
  const audioPossible = capabilities?.videoAudio === true;
  return {
    audio: audioPossible && stored('tavrik.recordAudio', isBoolean, false),
    micDevice: audioPossible ? stored('tavrik.recordMicDevice', isDevice, null) : null,
    systemAudio: capabilities?.videoSystemAudio === true && stored('tavrik.recordSystemAudio', isBoolean, false),
    camera: stored('tavrik.recordCamera', isBoolean, false),
    pointer: capabilities?.videoHidePointer === true ? stored('tavrik.recordPointer', isPointer, 'normal') : 'normal',
  };
}

// The sources a recording starts with: the choices the recording bar keeps in the page's storage, as far
// as this system can record them.

import type { JsonRecord } from '../backend/records';
import {
  readStored, RECORD_AUDIO, RECORD_CAMERA, RECORD_MIC_DEVICE, RECORD_POINTER, RECORD_SYSTEM_AUDIO,
} from '../record/recordStore';
import type { Capabilities } from './capabilities';

export function recordOptions(capabilities: Capabilities | null): JsonRecord {
  const audioPossible = capabilities?.videoAudio === true;
  return {
    audio: audioPossible && readStored(RECORD_AUDIO),
    micDevice: audioPossible ? readStored(RECORD_MIC_DEVICE) : null,
    systemAudio: capabilities?.videoSystemAudio === true && readStored(RECORD_SYSTEM_AUDIO),
    camera: readStored(RECORD_CAMERA),
    pointer: capabilities?.videoHidePointer === true ? readStored(RECORD_POINTER) : 'normal',
  };
}

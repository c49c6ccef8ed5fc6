import { beforeEach, describe, expect, it } from 'vitest';
import { recordOptions } from '../capture/recordOptions';
import type { Capabilities } from '../capture/capabilities';
import { storedSettings } from '../storageFixture';

let stored = new Map<string, string>();
beforeEach(() => {
  stored = storedSettings();
});

const capabilities = (over: Partial<Capabilities>): Capabilities => ({
  platform: 'linux', modes: [], systemPicker: false, notes: [], videoModes: ['region'], videoSystemPicker: false,
  videoAudio: true, videoSystemAudio: true, videoHidePointer: true, sizedWindow: false, ...over,
});

describe('the options a recording starts with', () => {
  it.each([
    ['"big"', true, 'big'], ['"big"', false, 'normal'], ['"hidden"', false, 'normal'], ['"tiny"', true, 'normal'], ['not json', true, 'normal'],
  ])('stored pointer %s with hide-pointer %s is sent as %s', (text, canHide, sent) => {
    stored.set('tavrik.recordPointer', text);
    expect(recordOptions(capabilities({ videoHidePointer: canHide })).pointer).toBe(sent);
  });

  it('sends only what this system can record, and the defaults for bad values', () => {
    stored.set('tavrik.recordAudio', 'true');
    stored.set('tavrik.recordMicDevice', '"usb"');
    stored.set('tavrik.recordSystemAudio', 'true');
    stored.set('tavrik.recordCamera', '"yes"');
    expect(recordOptions(capabilities({ videoAudio: false, videoSystemAudio: true }))).toEqual({
      audio: false, micDevice: null, systemAudio: true, camera: false, pointer: 'normal',
    });
    stored.set('tavrik.recordMicDevice', '""');
    expect(recordOptions(capabilities({})).micDevice).toBeNull();
  });
});

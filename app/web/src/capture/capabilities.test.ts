import { expect, it } from 'vitest';
import { readCapabilities } from './capabilities';

const NOTHING = {
  systemPicker: false, videoSystemPicker: false, videoAudio: false, videoSystemAudio: false, videoHidePointer: false, sizedWindow: false,
};

it.each<[string, unknown, unknown]>([
  ['keeps the modes in the core\'s order, and its flags', { platform: 'linux', modes: ['screen', 'region'], videoModes: ['window'], notes: ['a'], sizedWindow: true },
    { ...NOTHING, platform: 'linux', modes: ['screen', 'region'], videoModes: ['window'], notes: ['a'], sizedWindow: true }],
  ['drops unknown and repeated modes, notes that are not text and flags that are not true',
    { platform: 'linux', modes: ['screen', 'tab', 3, 'screen'], videoModes: 'all', notes: ['a', 4], videoAudio: 'yes' },
    { ...NOTHING, platform: 'linux', modes: ['screen'], videoModes: [], notes: ['a'] }],
  ['reads a record without a platform as a system it knows nothing of', {}, { ...NOTHING, platform: 'other', modes: [], videoModes: [], notes: [] }],
  ['reads an answer that is no record as unknown', 'region', null],
])('%s', (_, answer, read) => {
  expect(readCapabilities(answer)).toEqual(read);
});

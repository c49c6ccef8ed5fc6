// A window state for the command tests: a picture shown, nothing else going on.

import type { CommandState } from './registry';

export const PICTURE_SHOWN: CommandState = {
  picture: true, covered: false, pdfPage: false, pdfTextSelected: false, findMatches: false, selected: 0, annotations: 0,
  canUndo: false, canRedo: false, listing: false, wheel: 'auto', theme: 'system', captureModes: ['region', 'window', 'screen'],
  recordModes: [], shortcuts: {}, advanced: false, sizedWindows: false, screenChoice: false, imageCommands: [], feedback: false,
  updates: false, diagnostics: false, log: false, lastOpened: null, sessions: [], restoring: false, dirty: false, recent: [],
};

// The capture split button's menu and its main button's mode, from what the system offers.

import type { MenuEntry } from '../commands/ContextMenu';
import type { CaptureMode } from '../commands/registry';
import { CAPTURE_MODES, canRecord, shortcutGlyphs, type CaptureShortcuts } from './capabilities';
import { tKey } from '../i18n/tKey';

export interface CaptureOffer {
  modes: readonly CaptureMode[];
  videoModes: readonly CaptureMode[];
  shortcuts: CaptureShortcuts;
  // Sized entries need both advanced mode and the system's support.
  sized: boolean;
  screenChoice: boolean;
}

export interface CaptureActions {
  capture: (mode: CaptureMode) => void;
  captureSized: () => void;
  record: (mode: CaptureMode) => void;
  recordSized: () => void;
}

const CAPTURE_LABELS: Readonly<Record<CaptureMode, string>> = { region: tKey('Region…'), window: tKey('Window…'), screen: tKey('Screen') };
export const CAPTURE_TOOLTIPS: Readonly<Record<CaptureMode, string>> = {
  region: tKey('Capture region'), window: tKey('Capture window'), screen: tKey('Capture screen'),
};

export function captureMenuEntries(offer: CaptureOffer, act: CaptureActions): MenuEntry[] {
  const entries: MenuEntry[] = CAPTURE_MODES.filter((mode) => offer.modes.includes(mode)).map((mode) => ({
    label: CAPTURE_LABELS[mode], shortcut: shortcutGlyphs(offer.shortcuts, mode), run: () => act.capture(mode),
  }));
  if (offer.sized) entries.push({ label: tKey('Sized window…'), run: act.captureSized });
  const recordLabels: Readonly<Record<CaptureMode, string>> = {
    region: tKey('Record region…'), window: tKey('Record a window…'), screen: offer.screenChoice ? tKey('Record screen…') : tKey('Record screen'),
  };
  const recordable = CAPTURE_MODES.filter((mode) => canRecord(offer.videoModes, mode));
  if (recordable.length === 0) return entries;
  entries.push('separator', ...recordable.map((mode) => ({ label: recordLabels[mode], run: () => act.record(mode) })));
  if (offer.sized && recordable.includes('window')) entries.push({ label: tKey('Record sized window…'), run: act.recordSized });
  return entries;
}

// Which view a window shows, chosen by the window's label once for the page's whole life.

export type ViewName = 'App' | 'RecordBar' | 'LiveDraw' | 'CameraBubble' | 'LiveChrome' | 'RegionPicker' | 'ScreenPicker';

export interface Route {
  view: ViewName;
  // Recording windows are transparent overlays (the class "rec-window" on the root element).
  recording: boolean;
  // The screen picker's screen, 0 for the first.
  screenIndex?: number;
}

const FIXED_RECORDING_VIEWS: Readonly<Record<string, ViewName>> = {
  'rec-bar': 'RecordBar',
  'rec-draw': 'LiveDraw',
  'rec-camera': 'CameraBubble',
  'rec-ui': 'LiveChrome',
};

export function routeForLabel(label: string): Route {
  if (Object.hasOwn(FIXED_RECORDING_VIEWS, label)) return { view: FIXED_RECORDING_VIEWS[label], recording: true };
  if (label.startsWith('rec-region-')) return { view: 'RegionPicker', recording: true };
  const screen = /^rec-screen-([0-9]+)$/.exec(label);
  if (screen) return { view: 'ScreenPicker', recording: true, screenIndex: Number(screen[1]) };
  // Document windows ("main", "w1", ...) and any label not listed get the editor.
  return { view: 'App', recording: false };
}

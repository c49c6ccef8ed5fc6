// Which tab the side panel shows and whether it is open, kept in local storage for the next window.
// No view code.

import { readJsonSetting, writeSetting } from '../storage';
import { tKey } from '../i18n/tKey';

export const PANEL_TABS = ['stickers', 'info', 'notifications', 'history'] as const;
export type PanelTab = (typeof PANEL_TABS)[number];

export const PANEL_TITLES: Record<PanelTab, string> = {
  stickers: tKey('Stickers'),
  info: tKey('Info'),
  notifications: tKey('Notifications'),
  history: tKey('Action history'),
};

export interface PanelState {
  open: boolean;
  tab: PanelTab;
}

const OPEN_KEY = 'tavrik.stickersOpen';
const TAB_KEY = 'tavrik.panelTab';
// Narrower windows start with the panel closed, leaving the picture the room.
const OPEN_FROM_WIDTH = 1000;


export function readPanel(windowWidth: number): PanelState {
  const open = readJsonSetting(OPEN_KEY);
  const tab = readJsonSetting(TAB_KEY);
  return {
    open: typeof open === 'boolean' ? open : windowWidth >= OPEN_FROM_WIDTH,
    tab: PANEL_TABS.includes(tab as PanelTab) ? (tab as PanelTab) : 'stickers',
  };
}

export function writePanel(state: PanelState): void {
  writeSetting(OPEN_KEY, JSON.stringify(state.open));
  writeSetting(TAB_KEY, JSON.stringify(state.tab));
}

// Toggling the tab the open panel shows closes the panel; any other toggle opens it on that tab.
export function togglePanelTab(state: PanelState, tab: PanelTab): PanelState {
  return state.open && state.tab === tab ? { ...state, open: false } : { open: true, tab };
}

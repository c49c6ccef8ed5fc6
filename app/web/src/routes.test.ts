import { describe, expect, it } from 'vitest';
import { routeForLabel } from './routes';

describe('routeForLabel', () => {
  it.each([
    ['main', { view: 'App', recording: false }],
    ['w1', { view: 'App', recording: false }],
    ['w7', { view: 'App', recording: false }],
    ['unexpected', { view: 'App', recording: false }],
    ['', { view: 'App', recording: false }],
    ['rec-bar', { view: 'RecordBar', recording: true }],
    ['rec-draw', { view: 'LiveDraw', recording: true }],
    ['rec-camera', { view: 'CameraBubble', recording: true }],
    ['rec-ui', { view: 'LiveChrome', recording: true }],
    ['rec-bar-2', { view: 'App', recording: false }],
    ['rec-region-0', { view: 'RegionPicker', recording: true }],
    ['rec-region-main', { view: 'RegionPicker', recording: true }],
    ['rec-screen-0', { view: 'ScreenPicker', recording: true, screenIndex: 0 }],
    ['rec-screen-2', { view: 'ScreenPicker', recording: true, screenIndex: 2 }],
    ['rec-screen-12', { view: 'ScreenPicker', recording: true, screenIndex: 12 }],
    ['rec-screen-', { view: 'App', recording: false }],
    ['rec-screen-x', { view: 'App', recording: false }],
    ['rec-screen-2a', { view: 'App', recording: false }],
    ['rec-screen-+2', { view: 'App', recording: false }],
    ['rec-screen-٣', { view: 'App', recording: false }],
    ['constructor', { view: 'App', recording: false }],
  ])('%j', (label, route) => {
    expect(routeForLabel(label)).toEqual(route);
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { MenuEntry } from '../commands/ContextMenu';
import { captureMenuEntries, type CaptureOffer } from './captureMenu';

const ALL: CaptureOffer = {
  modes: ['screen', 'window', 'region'], videoModes: ['screen', 'region', 'window'], shortcuts: { region: 'CommandOrControl+Shift+2' },
  sized: false, screenChoice: false,
};
const labels = (entries: MenuEntry[]) => entries.map((e) => (e === 'separator' ? '—' : e.shortcut ? `${e.label} ${e.shortcut}` : e.label));
const act = () => ({ capture: vi.fn(), captureSized: vi.fn(), record: vi.fn(), recordSized: vi.fn() });

describe('the capture menu', () => {
  it.each([
    ['everything offered', ALL,
      ['Region… ⇧⌘2', 'Window…', 'Screen', '—', 'Record region…', 'Record a window…', 'Record screen']],
    ['sized windows in advanced mode, several screens', { ...ALL, sized: true, screenChoice: true },
      ['Region… ⇧⌘2', 'Window…', 'Screen', 'Sized window…', '—', 'Record region…', 'Record a window…', 'Record screen…', 'Record sized window…']],
    ['no recording modes listed yet: all but a window', { ...ALL, videoModes: [], sized: true },
      ['Region… ⇧⌘2', 'Window…', 'Screen', 'Sized window…', '—', 'Record region…', 'Record screen']],
    ['screen capture only', { ...ALL, modes: ['screen'], videoModes: ['screen'] }, ['Screen', '—', 'Record screen']],
  ] as [string, CaptureOffer, string[]][])('with %s', (_, offer, expected) => {
    expect(labels(captureMenuEntries(offer, act()))).toEqual(expected);
  });

  it('runs each entry with its own mode', () => {
    const actions = act();
    const entries = captureMenuEntries({ ...ALL, sized: true }, actions).filter((e) => e !== 'separator');
    entries.forEach((e) => e.run());
    expect(actions.capture.mock.calls).toEqual([['region'], ['window'], ['screen']]);
    expect(actions.record.mock.calls).toEqual([['region'], ['window'], ['screen']]);
    expect([actions.captureSized, actions.recordSized].map((f) => f.mock.calls.length)).toEqual([1, 1]);
  });
});

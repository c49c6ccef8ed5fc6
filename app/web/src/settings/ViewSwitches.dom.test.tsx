import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { advancedMode, isAdvancedMode, markDocument, showLabels, showShortcuts } from '../documents/advancedMode';
import { AdvancedSwitch, StageSwitches } from './ViewSwitches';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  act(() => [advancedMode, showShortcuts, showLabels].forEach((store, index) => store.set(index > 0)));
  localStorage.clear();
});

const marks = () => [document.documentElement.dataset.keys, document.documentElement.dataset.labels];

describe('the view switch stores', () => {
  it.each<[string, Record<string, string>, [boolean, boolean, boolean]]>([
    ['nothing stored: simple mode, hints on', {}, [false, true, true]],
    ['stored values', { 'lv.advancedBar': '1', 'tavrik.emptyShowShortcuts': 'false', 'tavrik.showLabels': 'false' }, [true, false, false]],
    ['only "1" is advanced', { 'lv.advancedBar': 'true' }, [false, true, true]],
    ['invalid JSON gives the default', { 'tavrik.emptyShowShortcuts': 'no', 'tavrik.showLabels': '"false"' }, [false, true, true]],
  ])('%s', (_, stored, expected) => {
    localStorage.clear();
    Object.entries(stored).forEach(([key, value]) => localStorage.setItem(key, value));
    // A fresh page: the stores read storage until the page sets them.
    vi.resetModules();
    return import('../documents/advancedMode').then((fresh) => {
      expect([fresh.advancedMode.get(), fresh.showShortcuts.get(), fresh.showLabels.get()]).toEqual(expected);
    });
  });

  it('marks the document: shortcut hints only in advanced mode, labels as set', () => {
    markDocument();
    expect(marks()).toEqual(['off', 'on']);
    advancedMode.set(true);
    expect(marks()).toEqual(['on', 'on']);
    showShortcuts.set(false);
    showLabels.set(false);
    expect(marks()).toEqual(['off', 'off']);
    expect([localStorage.getItem('lv.advancedBar'), localStorage.getItem('tavrik.emptyShowShortcuts'), localStorage.getItem('tavrik.showLabels')])
      .toEqual(['1', 'false', 'false']);
  });

  it('keeps a value set even when storage refuses it, and tells subscribers', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const told = vi.fn();
    const stop = advancedMode.subscribe(told);
    advancedMode.set(true);
    stop();
    advancedMode.set(false);
    expect(told).toHaveBeenCalledTimes(1);
    expect(isAdvancedMode()).toBe(false);
  });
});

describe('the Advanced switch', () => {
  it('toggles advanced mode, with the tooltip saying what a press does', () => {
    render(<AdvancedSwitch />);
    const toggle = screen.getByRole('switch', { name: 'Advanced image tools' });
    expect([toggle.getAttribute('aria-checked'), toggle.title]).toEqual(['false', 'Show advanced tools and panels']);
    fireEvent.click(toggle);
    expect([toggle.getAttribute('aria-checked'), toggle.title]).toEqual(['true', 'Hide advanced tools and panels']);
    expect(isAdvancedMode()).toBe(true);
  });
});

describe('the hint check boxes on the stage', () => {
  // The stage with a picture over its right half; the check boxes lie at its bottom left.
  function Stage({ picture }: { picture: (x: number) => boolean }) {
    const stage = useRef<HTMLElement>(null);
    return (
      <main ref={stage}>
        <div data-testid="viewer" onPointerDown={viewerPress} />
        <StageSwitches stage={stage} onPicture={(x) => picture(x)} />
      </main>
    );
  }
  const viewerPress = vi.fn();
  const place = (label: string, left: number) =>
    vi.spyOn(screen.getByText(label), 'getBoundingClientRect').mockReturnValue({ left, right: left + 80, top: 500, bottom: 520 } as DOMRect);
  const press = (clientX: number, button = 0) => fireEvent.pointerDown(screen.getByTestId('viewer'), { clientX, clientY: 510, button });

  it('appear only in advanced mode', () => {
    render(<Stage picture={() => false} />);
    expect(screen.queryByRole('checkbox')).toBeNull();
    act(() => advancedMode.set(true));
    expect(screen.getByRole('checkbox', { name: 'Show shortcuts' }).closest('label')!.title)
      .toBe('Show keyboard shortcuts on buttons, in tooltips and beside the image');
    expect(screen.getByRole('checkbox', { name: 'Show labels' }).closest('label')!.title).toBe('Show text labels on buttons');
  });

  it('take a primary press that misses the picture, and leave the picture its presses', () => {
    act(() => advancedMode.set(true));
    viewerPress.mockClear();
    render(<Stage picture={(x) => x >= 100} />);
    place('Show shortcuts', 10);
    place('Show labels', 100);
    press(20, 2);
    expect(showShortcuts.get()).toBe(true);
    press(20);
    expect(showShortcuts.get()).toBe(false);
    expect(document.documentElement.dataset.keys).toBe('off');
    expect(viewerPress).toHaveBeenCalledTimes(1);
    press(120);
    expect(showLabels.get()).toBe(true);
    expect(viewerPress).toHaveBeenCalledTimes(2);
  });

  it('mark the one under the pointer as hovered', () => {
    act(() => advancedMode.set(true));
    render(<Stage picture={() => false} />);
    place('Show shortcuts', 10);
    place('Show labels', 100);
    fireEvent.pointerMove(screen.getByTestId('viewer'), { clientX: 110, clientY: 510 });
    expect(screen.getByText('Show labels').dataset.hovered).toBe('true');
    expect(screen.getByText('Show shortcuts').dataset.hovered).toBeUndefined();
  });
});

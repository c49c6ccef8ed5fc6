import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A system colour scheme that the test can switch.
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
  };
  window.matchMedia = vi.fn(() => query) as unknown as typeof window.matchMedia;
  return (nowDark: boolean) => {
    dark = nowDark;
    listeners.forEach((listener) => listener());
  };
}

async function freshTheme() {
  vi.resetModules();
  return import('./theme');
}

describe('theme', () => {
  const seen: string[] = [];
  const record = (event: Event) => seen.push((event as CustomEvent<string>).detail);

  beforeEach(() => {
    seen.length = 0;
    localStorage.clear();
    window.addEventListener('lv-theme', record);
  });
  afterEach(() => {
    window.removeEventListener('lv-theme', record);
    vi.restoreAllMocks();
  });

  it.each([
    [null, false, 'system', 'light'],
    [null, true, 'system', 'dark'],
    ['sepia', true, 'system', 'dark'],
    ['light', true, 'light', 'light'],
    ['dark', false, 'dark', 'dark'],
    ['system', false, 'system', 'light'],
  ])('stored %j with a dark system %j: choice %s, theme %s', async (stored, dark, choice, theme) => {
    if (stored !== null) localStorage.setItem('lv.theme', stored);
    fakeSystemScheme(dark);
    const { startTheme, storedTheme } = await freshTheme();
    startTheme();
    expect(storedTheme()).toBe(choice);
    expect(document.documentElement.dataset.theme).toBe(theme);
    expect(seen).toEqual([theme]);
  });

  it('follows the system only while the choice is "system"', async () => {
    localStorage.setItem('lv.theme', 'dark');
    const switchSystem = fakeSystemScheme(true);
    const { startTheme, setTheme, subscribeTheme } = await freshTheme();
    startTheme();
    const told: string[] = [];
    const stop = subscribeTheme((theme) => told.push(theme));
    switchSystem(false);
    expect(document.documentElement.dataset.theme).toBe('dark');
    setTheme('system');
    expect(localStorage.getItem('lv.theme')).toBe('system');
    expect(document.documentElement.dataset.theme).toBe('light');
    switchSystem(true);
    expect(document.documentElement.dataset.theme).toBe('dark');
    stop();
    switchSystem(false);
    expect(told).toEqual(['light', 'dark']);
    expect(seen).toEqual(['dark', 'light', 'dark', 'light']);
  });

  it('applies a choice that cannot be stored, and reads "system" when storage fails', async () => {
    fakeSystemScheme(false);
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage is locked');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('storage is locked');
    });
    const { startTheme, setTheme, storedTheme } = await freshTheme();
    startTheme();
    expect(storedTheme()).toBe('system');
    setTheme('dark');
    expect(storedTheme()).toBe('dark');
    expect(document.documentElement.dataset.theme).toBe('dark');
  });

  it.each([
    ['#939396', [0x93 / 255, 0x93 / 255, 0x96 / 255]],
    ['#2B2B2B', [0x2b / 255, 0x2b / 255, 0x2b / 255]],
    ['#fff', [0.576, 0.576, 0.588]],
    ['rgb(1, 2, 3)', [0.576, 0.576, 0.588]],
    ['', [0.576, 0.576, 0.588]],
  ])('reads the canvas colour %j', async (value, expected) => {
    const { canvasColour } = await freshTheme();
    document.documentElement.style.setProperty('--canvas', value);
    const colour = canvasColour();
    colour.forEach((part, index) => expect(part).toBeCloseTo(expected[index], 6));
  });
});

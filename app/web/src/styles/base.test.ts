import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const css = readFileSync(new URL('./base.css', import.meta.url), 'utf8');

// The custom properties declared in the first block that follows `selector`.
function tokens(selector: string, from = 0): Map<string, string> {
  const start = css.indexOf(`${selector} {`, from);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
  return new Map(Array.from(body.matchAll(/(--[\w-]+):\s*([^;]+);/g), (m) => [m[1], m[2].trim()]));
}

const SHARED = ['--surface', '--hud-bg', '--tab-bg', '--tab-fg', '--radius-s', '--radius-m', '--radius-l',
  '--font', '--ease', '--dur', '--tab-drop', '--win-radius', '--space-1', '--space-2', '--space-3', '--space-4', '--space-5', '--space-6',
  '--font-s', '--font-m', '--font-l', '--control-h', '--tool-size', '--icon-size', '--icon-stroke', '--glyph-size', '--scrollbar'];
const CONTRAST = ['--muted', '--chrome-muted', '--empty-hint', '--strip-text', '--border', '--pop-border',
  '--bezel-border', '--empty-border', '--hover'];

describe('design tokens', () => {
  const light = tokens(':root');
  const dark = tokens(':root[data-theme="dark"]');
  const design = [...light.keys()].filter((name) => !name.startsWith('--focus-'));

  it('defines 88 tokens, each dark where it has two values', () => {
    expect(design).toHaveLength(88);
    for (const name of design) {
      const single = SHARED.includes(name) && name !== '--surface';
      expect(dark.has(name), name).toBe(!single);
    }
    expect(dark.get('--surface')).toBe(dark.get('--bar'));
    expect(light.get('--surface')).toBe(light.get('--bar'));
  });

  it.each([
    ['--window', '#dedede', '#1c1c1e'],
    ['--canvas', '#939396', '#2b2b2b'],
    ['--accent', '#e3306c', '#0a84ff'],
    ['--text', '#232325', '#ececf0'],
    ['--border', '#0000002e', '#ffffff1f'],
  ])('%s is %s in light and %s in dark', (name, lightValue, darkValue) => {
    expect(light.get(name)).toBe(lightValue);
    expect(dark.get(name)).toBe(darkValue);
  });

  it('strengthens nine tokens in both themes, the tab edge in light, and the focus ring, for more contrast', () => {
    const at = css.indexOf('@media (prefers-contrast: more)');
    const moreLight = tokens(':root', at);
    const moreDark = tokens(':root[data-theme="dark"]', at);
    expect([...moreLight.keys()].sort()).toEqual([...CONTRAST, '--tab-edge', '--focus-width', '--focus-offset'].sort());
    expect([...moreDark.keys()].sort()).toEqual([...CONTRAST].sort());
    expect(moreLight.get('--muted')).toBe('#3a3a3e');
    expect(moreDark.get('--muted')).toBe('#cfcfd5');
    expect([light.get('--focus-width'), light.get('--focus-offset')]).toEqual(['2px', '1px']);
    expect([moreLight.get('--focus-width'), moreLight.get('--focus-offset')]).toEqual(['3px', '2px']);
  });

  it('ends every transition and animation at once for reduced motion', () => {
    const rule = css.slice(css.indexOf('@media (prefers-reduced-motion: reduce)'));
    expect(rule).toMatch(/transition-duration: 0\.01ms !important/);
    expect(rule).toMatch(/animation-duration: 0\.01ms !important/);
    expect(rule).toMatch(/animation-iteration-count: 1 !important/);
  });
});

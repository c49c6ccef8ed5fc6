import { describe, expect, it } from 'vitest';
import { DEFAULT_STYLE, type ToolStyle } from '../annotate/editor/style';
import { activeItem, keyChoice, LIVE_GROUPS, shownItem } from './liveTools';

const group = (id: string) => LIVE_GROUPS.find((g) => g.id === id)!;
const style = (over: Partial<ToolStyle>): ToolStyle => ({ ...DEFAULT_STYLE, ...over });

describe('live tools', () => {
  it('each group shows its matching item, else the one of the style\'s variant, else its first', () => {
    expect(shownItem(group('box'), 'shape', style({ shape: 'ellipse' })).id).toBe('ellipse');
    expect(shownItem(group('box'), 'pen', style({ shape: 'ellipse' })).id).toBe('ellipse');
    expect(shownItem(group('box'), 'shape', style({ shape: 'line' })).id).toBe('roundRect');
    expect(shownItem(group('draw'), 'arrow', style({ pen: 'highlighter' })).id).toBe('highlighter');
    expect(activeItem('shape', style({ shape: 'line' }))?.id).toBe('line');
    expect(activeItem('shape', style({ shape: 'highlightBox' }))).toBeNull();
  });

  it.each([
    ['r', { shape: 'ellipse' }, 'shape', { shape: 'ellipse' }],
    ['r', { shape: 'rect' }, 'shape', { shape: 'roundRect' }],
    ['p', { pen: 'highlighter' }, 'pen', { pen: 'highlighter' }],
    ['v', { shape: 'rect' }, 'select', { shape: 'rect' }],
    ['n', {}, 'marker', {}],
  ] as const)('key %s with %o picks %s with %o', (key, before, tool, after) => {
    const choice = keyChoice(key, style(before));
    expect(choice?.tool).toBe(tool);
    expect(choice?.style).toMatchObject(after);
  });

  it('has no key for the emoji nor for keys outside the live tools', () => {
    expect(keyChoice('e', DEFAULT_STYLE)).toBeNull();
    expect(keyChoice('c', DEFAULT_STYLE)).toBeNull();
  });
});

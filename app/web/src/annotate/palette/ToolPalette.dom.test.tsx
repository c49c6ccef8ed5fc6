import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { TOOL_ICONS } from '../../icons/toolIcons';
import { SizeChooser } from '../../main/SizeChooser';
import { DEFAULT_STYLE, TOOLS, type ToolId, type ToolStyle } from '../editor/style';
import { ToolPalette } from './ToolPalette';
import type { ToolHost } from './toolHost';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(tool: ToolId = 'select', style: Partial<ToolStyle> = {}, over: Partial<ToolHost> = {}) {
  const h: ToolHost = {
    picture: true, tool, setTool: vi.fn(), style: { ...DEFAULT_STYLE, ...style }, setStyle: vi.fn(), stampItem: null, armStamp: vi.fn(),
    place: vi.fn(), pictureAt: () => null, pickFromImage: vi.fn(), ...over,
  };
  render(<ToolPalette host={h} hints selected={null} />);
  return h;
}

const toolButton = (tool: string) => document.querySelector<HTMLButtonElement>(`[data-tool="${tool}"]`)!;

describe('tool palette', () => {
  it('holds the tools but select, in order, titled with their keys and what a click does', () => {
    show('shape');
    expect(Array.from(document.querySelectorAll('[data-tool]')).map((b) => b.getAttribute('data-tool')))
      .toEqual(['arrow', 'text', 'shape', 'pen', 'redact', 'crop']);
    expect(toolButton('arrow').title).toBe('Arrow (A)');
    expect(toolButton('shape').title).toBe('Shape (R) – click again to put it down; hold or right-click for options');
  });

  it('draws every tool with its own icon of the shared set, never a letter', () => {
    const drawings = new Map(TOOLS.map((tool) => [tool.id, renderToStaticMarkup(createElement(TOOL_ICONS[tool.id]))]));
    expect(new Set(drawings.values()).size).toBe(TOOLS.length);
    show('select');
    const buttons = document.querySelectorAll<HTMLButtonElement>('[data-tool]');
    expect(buttons).toHaveLength(6);
    for (const button of buttons) {
      expect(button.textContent).toBe('');
      const svg = button.querySelector('svg.lucide')!;
      expect(drawings.get(button.dataset.tool as ToolId)).toContain(`class="${svg.getAttribute('class')}"`);
    }
  });

  it.each([['arrow', 'xl', 'Line width'], ['text', 's', 'Text size'], ['pen', 'xxl', 'Stroke width']] as const)(
    'shows the %s tool\'s %s size in the well as the size chooser draws it', (tool, size, label) => {
      show(tool, { size });
      const well = screen.getByRole('button', { name: label });
      const drawn = well.querySelector('svg')!.outerHTML;
      cleanup();
      render(<SizeChooser context={{ label, glyph: tool === 'arrow' ? 'arrow' : tool === 'text' ? 'text' : 'stroke' }} size={size} onChange={() => undefined} />);
      expect(screen.getByRole('radio', { checked: true }).querySelector('svg')!.outerHTML).toBe(drawn);
    });

  it('chooses an inactive tool and puts the active one down', () => {
    const h = show('arrow');
    fireEvent.click(toolButton('text'));
    fireEvent.click(toolButton('arrow'));
    expect(h.setTool).toHaveBeenNthCalledWith(1, 'text');
    expect(h.setTool).toHaveBeenNthCalledWith(2, 'select');
  });

  it('opens the variants on a right click, focused on the checked one; a variant sets the style and the tool', () => {
    const h = show('select', { shape: 'ellipse' });
    fireEvent.contextMenu(toolButton('shape'));
    const menu = screen.getByRole('menu', { name: 'Shape variants' });
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Ellipse' }));
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Highlight box' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Highlight box' }));
    expect(h.setStyle).toHaveBeenCalledWith({ shape: 'highlightBox' });
    expect(h.setTool).toHaveBeenCalledWith('shape');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('offers outline and filled only where they apply', () => {
    show('select', { shape: 'line' });
    fireEvent.keyDown(toolButton('shape'), { key: 'ArrowRight' });
    const filled = screen.getByRole('menuitemradio', { name: 'Filled' }) as HTMLButtonElement;
    expect(filled.disabled).toBe(true);
    expect(filled.title).toBe('Filled (not for highlight box or line)');
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(toolButton('shape'));
  });

  it.each([[16, 16, 'chooses the tool'], [26, 26, 'opens the variants']] as const)('a click at (%i, %i) of a 32 px button %s', (x, y, outcome) => {
    const h = show();
    const button = toolButton('shape');
    button.getBoundingClientRect = () => DOMRect.fromRect({ x: 100, y: 200, width: 32, height: 32 });
    fireEvent.click(button, { detail: 1, clientX: 100 + x, clientY: 200 + y });
    expect(screen.queryByRole('menu', { name: 'Shape variants' }) !== null).toBe(outcome === 'opens the variants');
    expect(h.setTool).toHaveBeenCalledTimes(outcome === 'chooses the tool' ? 1 : 0);
  });

  it('opens the variants after a 420 ms press, not before', () => {
    vi.useFakeTimers();
    const h = show();
    fireEvent.pointerDown(toolButton('pen'), { button: 0 });
    act(() => void vi.advanceTimersByTime(419));
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByRole('menu', { name: 'Pen variants' })).toBeTruthy();
    fireEvent.click(toolButton('pen'));
    expect(h.setTool).not.toHaveBeenCalled();
  });

  it.each([['crop'], ['redact']] as const)('reads "Size: not for this tool" with the %s tool', (tool) => {
    show(tool);
    const well = screen.getByRole('button', { name: 'Size: not for this tool' }) as HTMLButtonElement;
    expect(well.disabled).toBe(true);
  });

  it('sets the colour from the well, and marks dark ink', () => {
    const h = show('arrow', { color: { r: 28, g: 28, b: 30, a: 255 } });
    expect(screen.getByRole('toolbar').getAttribute('data-dark-ink')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Colour' }));
    expect(document.activeElement).toBe(screen.getByRole('menuitemradio', { name: 'Black' }));
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Blue' }));
    expect(h.setStyle).toHaveBeenCalledWith({ color: { r: 10, g: 132, b: 255, a: 255 } });
    fireEvent.click(screen.getByRole('button', { name: 'Border' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Custom colour…' }));
    expect(screen.getByRole('dialog', { name: 'Custom colour' })).toBeTruthy();
    const hue = screen.getByRole('slider', { name: 'Hue' });
    hue.focus();
    fireEvent.keyDown(hue, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(hue);
    const hex = screen.getByRole('textbox', { name: 'Hex' });
    expect((hex as HTMLInputElement).value).toBe('#ffffff');
    fireEvent.change(hex, { target: { value: '#00ff00' } });
    fireEvent.keyDown(hex, { key: 'Enter' });
    expect(h.setStyle).toHaveBeenLastCalledWith({ outline: { r: 0, g: 255, b: 0, a: 255 } });
    expect(screen.queryByRole('dialog', { name: 'Custom colour' })).toBeNull();
  });

  it.each([
    ['white', { r: 255, g: 255, b: 255, a: 255 }, [null, 'true']],
    ['black', { r: 28, g: 28, b: 30, a: 255 }, ['true', null]],
    ['blue', { r: 10, g: 132, b: 255, a: 255 }, [null, null]],
  ] as const)('marks %s ink as dark or light', (_name, color, marks) => {
    show('arrow', { color });
    const bar = screen.getByRole('toolbar');
    expect([bar.getAttribute('data-dark-ink'), bar.getAttribute('data-light-ink')]).toEqual(marks);
  });

  it('is off without a picture', () => {
    show('select', {}, { picture: false });
    expect(screen.getAllByRole('button').every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });
});

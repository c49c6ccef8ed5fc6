import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pickColour } from '../../viewer/eyedropperStore';
import { Annotator } from '../editor/annotator';
import { DEFAULT_STYLE } from '../editor/style';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { editorHost } from './editorHost';
import { OptionBar } from './OptionBar';
import { ToolPalette } from './ToolPalette';

afterEach(cleanup);

const BLUE = { r: 10, g: 132, b: 255, a: 255 };
const RED = { r: 232, g: 48, b: 48, a: 255 };
const box: Annotation = { id: 'box', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: BLUE, width: 2 } };

// The palette and the reduced option bar over a real annotator, redrawn as it changes, as the window shows them.
function show(list: Annotation[] = []) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list, crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, width: 100, height: 100 });
  const clear = vi.fn(() => annotator.clear());
  function Controls() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => annotator.subscribe(redraw), []);
    const host = editorHost(annotator, { picture: true, pictureAt: () => null, clear });
    return (
      <>
        <ToolPalette host={host} hints={false} selected={annotator.selected[0] ?? null} />
        <OptionBar host={host} full={false} cropDraft={false} cropBar={null} />
      </>
    );
  }
  render(<Controls />);
  return { annotator, clear };
}

const pick = (well: string, item: string) => {
  fireEvent.click(screen.getByRole('button', { name: well }));
  fireEvent.click(screen.getByRole(well === 'Line width' ? 'radio' : 'menuitemradio', { name: item }));
};

describe('the palette over the editor', () => {
  it('chooses the tool, the colour and the size of what is drawn next', () => {
    const { annotator } = show();
    fireEvent.click(document.querySelector('[data-tool="arrow"]')!);
    pick('Colour', 'Red');
    pick('Line width', 'Line width: Extra large');
    expect(annotator.tool).toBe('arrow');
    expect(annotator.style).toMatchObject({ color: RED, size: 'xl' });
    // The well draws the chosen width: an extra large line is 3.9 units wide.
    expect(screen.getByRole('button', { name: 'Line width' }).querySelector('path')!.getAttribute('stroke-width')).toBe('3.9');
  });

  it('takes the colour picked from the picture', () => {
    const { annotator } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Colour' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Pick a colour from the image' }));
    act(() => pickColour('#00ff00'));
    expect(annotator.style.color).toEqual({ r: 0, g: 255, b: 0, a: 255 });
  });

  it('restyles the selection as one undoable step, and its wells show the selection', () => {
    const { annotator } = show([box]);
    act(() => annotator.select(['box']));
    fireEvent.click(screen.getByRole('button', { name: 'Colour' }));
    expect(screen.getByRole('menuitemradio', { name: 'Blue' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByRole('menuitemradio', { name: 'Red' }));
    expect(screen.getByRole('button', { name: 'Border width' })).toBeTruthy();
    expect(annotator.annotations[0]).toMatchObject({ stroke: { color: RED } });
    act(() => annotator.undo());
    expect(annotator.annotations).toEqual([box]);
  });

  it('clears through the window from the select tool\'s bar, and hides and shows the annotations', () => {
    const { annotator, clear } = show([box]);
    fireEvent.click(screen.getByRole('button', { name: 'Hide annotations' }));
    expect(annotator.annotationsHidden).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Show annotations' }));
    fireEvent.click(screen.getByRole('button', { name: 'Clear annotations' }));
    expect(clear).toHaveBeenCalledTimes(1);
    expect(annotator.annotations).toEqual([]);
    expect((screen.getByRole('button', { name: 'Clear annotations' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

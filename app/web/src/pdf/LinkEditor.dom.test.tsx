import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { LinkEditorHost } from './LinkEditorHost';
import { LinkEditorState, lineBoxes } from './linkEditorState';

afterEach(cleanup);

const view = { cx: 400, cy: 300, scale: 1 };
const viewport = { width: 800, height: 600 };
const box = { x: 100, y: 100, width: 120, height: 20 };

function setUp(link: Parameters<LinkEditorState['open']>[0]['link'] = null, list: Annotation[] = []) {
  const state = new LinkEditorState();
  let annotations: readonly Annotation[] = list;
  const annotator = { tool: 'select' as const, changeLinks: (update: (l: readonly Annotation[]) => readonly Annotation[]) => { annotations = update(annotations); } };
  state.open({ picture: '/p1.png', boxes: [box], link, pageCount: 10 });
  const shown = render(<LinkEditorHost state={state} picture="/p1.png" annotator={annotator} view={view} viewport={viewport} />);
  const field = screen.getByPlaceholderText('Address or page number') as HTMLInputElement;
  return { state, field, shown, annotations: () => annotations };
}

describe('the link editor', () => {
  it('refuses a page past the end, says why until the field changes, then saves a host as https', () => {
    const { state, field, annotations } = setUp();
    fireEvent.change(field, { target: { value: '12' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByRole('alert').textContent).toBe('Enter a web address, a mail address or a page number');
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(annotations()).toEqual([]);
    fireEvent.change(field, { target: { value: 'example.org' } });
    expect(screen.getByRole('alert').textContent).toBe('');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(annotations()).toEqual([expect.objectContaining({ kind: 'highlight', bounds: box, link: { url: 'https://example.org/' } })]);
    expect(state.current).toBeNull();
  });

  it('opens on a link with its page, removes it, and Escape or a press outside cancels', () => {
    const own = { x: 100, y: 100, w: 120, h: 20, id: '9R', page: 2 };
    const edited = setUp(own);
    expect(edited.field.value).toBe('3');
    fireEvent.click(screen.getByText('Remove link'));
    expect(edited.annotations()).toEqual([expect.objectContaining({ link: { replaces: '9R', removed: true } })]);
    cleanup();

    const escaped = setUp();
    fireEvent.keyDown(escaped.field, { key: 'Escape' });
    expect([escaped.state.current, escaped.annotations()]).toEqual([null, []]);
    cleanup();

    const away = setUp();
    expect(screen.queryByText('Remove link')).toBeNull();
    act(() => { fireEvent.pointerDown(document.body); });
    expect(away.state.current).toBeNull();
  });

  it('closes when another picture is shown', () => {
    const { state, shown } = setUp();
    const annotator = { tool: 'select' as const, changeLinks: () => undefined };
    shown.rerender(<LinkEditorHost state={state} picture="/p2.png" annotator={annotator} view={view} viewport={viewport} />);
    expect(state.current).toBeNull();
  });
});

describe('the boxes of a selection', () => {
  it('merges the parts of one line and keeps lines apart', () => {
    expect(lineBoxes([
      { x: 10, y: 100, width: 50, height: 20 }, { x: 70, y: 104, width: 40, height: 18 }, { x: 10, y: 130, width: 30, height: 20 }, { x: 0, y: 0, width: 0, height: 9 },
    ])).toEqual([{ x: 10, y: 100, width: 100, height: 22 }, { x: 10, y: 130, width: 30, height: 20 }]);
  });
});

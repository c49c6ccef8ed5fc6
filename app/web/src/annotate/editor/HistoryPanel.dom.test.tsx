import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import type { DocState } from './history';
import { HistoryPanel } from './HistoryPanel';
import { DEFAULT_STYLE } from './style';

const black = { r: 0, g: 0, b: 0, a: 255 };
const arrow = (id: string): Annotation => ({ id, kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: black, width: 3 } });

afterEach(cleanup);

function shown() {
  const forks: DocState[] = [];
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: (s) => forks.push(s), storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list: [], crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, width: 90, height: 90 });
  annotator.add(arrow('a'));
  annotator.add(arrow('b'));
  annotator.undo();
  const view = render(<HistoryPanel annotator={annotator} hasPicture />);
  annotator.subscribe(() => view.rerender(<HistoryPanel annotator={annotator} hasPicture />));
  return { annotator, forks };
}

const rows = () => within(screen.getByRole('list', { name: 'Action history' })).getAllByRole('listitem');

it('lists the states newest first with the current one marked and undone ones apart', () => {
  shown();
  expect(rows().map((row) => [row.textContent?.replace('⑂', ''), row.getAttribute('aria-current'), row.className])).toEqual([
    ['Added Arrow', null, 'lv-history-undone'], ['Added Arrow', 'step', ''], ['Opened', null, ''],
  ]);
});

it('goes to a clicked state and forks any state without touching the history', () => {
  const { annotator, forks } = shown();
  act(() => fireEvent.click(within(rows()[2]).getByText('Opened')));
  expect(annotator.annotations).toEqual([]);
  expect(annotator.timeline.cursor).toBe(0);
  const before = annotator.snapshot();
  fireEvent.click(within(rows()[0]).getByRole('button', { name: 'Fork: open this step in a new window' }));
  expect(forks.map((s) => s.list.map((a) => a.id))).toEqual([['a', 'b']]);
  expect(annotator.snapshot()).toBe(before);
});

it('asks for a picture first', () => {
  render(<HistoryPanel annotator={new Annotator(undefined, DEFAULT_STYLE)} hasPicture={false} />);
  expect(screen.getByText('Open an image to see its history.')).toBeTruthy();
});

import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Annotation } from '../geometry/types';
import { AnnotationLayer } from './AnnotationLayer';

beforeEach(() => void vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const black = { r: 0, g: 0, b: 0, a: 255 };

it('draws what it can of records a careless or hostile document holds, and nothing of the rest', () => {
  const list = [
    { kind: 'arrow', id: 'nan', start: { x: NaN, y: 0 }, end: { x: 100, y: 0 }, stroke: { color: black, width: 4 } },
    { kind: 'arrow', id: 'dot', start: { x: 5, y: 5 }, end: { x: 5.2, y: 5 }, stroke: { color: black, width: 4 } },
    { kind: 'stamp', id: 'future', position: { x: 10, y: 10 }, symbol: 'rocket', color: black, radius: 10 },
    { kind: 'emoji', id: 'unknown', center: { x: 10, y: 10 }, size: 40, glyph: 'zzzz' },
    { kind: 'emoji', id: 'empty', center: { x: 10, y: 10 }, size: -4, glyph: '1f600' },
    { kind: 'pen', id: 'none', points: [], stroke: { color: black, width: 3 } },
    { kind: 'text', id: 'markup', position: { x: 0, y: 0 }, content: '<img src=x onerror=alert(1)>', color: black, size: 12 },
    { kind: 'redaction', id: 'huge', bounds: { x: -1e12, y: -1e12, width: 3e12, height: 3e12 }, method: 'solid' },
  ] as unknown as Annotation[];
  const doc = { docId: 1, width: 64, height: 48, tileSize: 512, levels: [{ width: 64, height: 48, cols: 1, rows: 1 }] };
  render(<AnnotationLayer view={{ scale: 1, cx: 32, cy: 24 }} viewport={{ width: 64, height: 48 }} annotations={list}
    layer={{ doc, interacting: false, fetchTile: async () => new Uint8Array(0) }} />);
  const svg = screen.getByRole('img', { name: 'Annotations' });
  expect([...svg.querySelectorAll('[data-id]')].map((e) => e.getAttribute('data-id'))).toEqual(['huge', 'future', 'none', 'markup']);
  expect(svg.querySelector('[data-id="future"] path')).toBeNull();
  expect(svg.querySelector('img')).toBeNull();
  expect(svg.querySelector('[data-id="markup"] text')!.textContent).toBe('<img src=x onerror=alert(1)>');
  // The redaction covers the picture, not a trillion pixels.
  const cover = svg.querySelector('[data-id="huge"] rect')!;
  expect(['x', 'y', 'width', 'height'].map((k) => cover.getAttribute(k))).toEqual(['0', '0', '64', '48']);
});

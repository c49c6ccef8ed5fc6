import { cleanup, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, expect, it } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { CropOverlay, SelectionChrome } from './Chrome';

afterEach(cleanup);

const black = { r: 0, g: 0, b: 0, a: 255 };
const box: Annotation = { kind: 'rect', id: 'a', bounds: { x: 10, y: 10, width: 100, height: 50 }, fill: black, rotation: 30 };
const marker: Annotation = { kind: 'marker', id: 'm', position: { x: 200, y: 100 }, number: 1, color: black, radius: 10 };
const draw = (node: ReactNode) => render(<svg>{node}</svg>).container.querySelector('svg')!;

it('frames one box with a solid turned frame, eight square handles and a round turn handle on a stem', () => {
  const svg = draw(<SelectionChrome selected={[box]} scale={2} measure={estimateMeasure} />);
  const frame = svg.querySelector('g > rect')!;
  expect(frame.getAttribute('transform')).toBe('rotate(30 60 35)');
  expect(frame.getAttribute('stroke-width')).toBe('0.75');
  expect(frame.getAttribute('stroke-dasharray')).toBeNull();
  expect(svg.querySelectorAll('rect[fill="#fff"]')).toHaveLength(8);
  const turn = svg.querySelector('circle')!;
  // 5 screen pixels at scale 2.
  expect(turn.getAttribute('r')).toBe('2.5');
  expect(svg.querySelectorAll('line')).toHaveLength(1);
});

it('frames several with a dashed frame, faint outlines of each member and four scale handles', () => {
  const svg = draw(<SelectionChrome selected={[box, marker]} scale={1} measure={estimateMeasure} />);
  expect(svg.querySelectorAll('rect[opacity="0.55"]')).toHaveLength(2);
  expect(svg.querySelector('rect[stroke-dasharray="5 3"]')).not.toBeNull();
  expect(svg.querySelectorAll('rect[fill="#fff"]')).toHaveLength(4);
});

it('darkens everything but the crop with one even-odd path and gives the crop eight handles', () => {
  const svg = draw(<CropOverlay crop={{ x: 10, y: 20, width: 30, height: 40 }} picture={{ x: 0, y: 0, width: 100, height: 80 }} scale={1} />);
  const shade = svg.querySelector('path')!;
  expect(shade.getAttribute('fill-rule')).toBe('evenodd');
  expect(shade.getAttribute('d')).toContain('M10 20h30v40h-30Z');
  expect(svg.querySelectorAll('rect[stroke="#333"]')).toHaveLength(8);
});

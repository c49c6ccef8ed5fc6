import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { AnnotationLayer, type AnnotationLayerProps } from './AnnotationLayer';

const black = { r: 0, g: 0, b: 0, a: 255 };
const clear = { r: 255, g: 255, b: 255, a: 0 };
const marker: Annotation = { kind: 'marker', id: 'm', position: { x: 50, y: 50 }, number: 7, color: { r: 240, g: 50, b: 110, a: 255 }, radius: 10 };
const highlighter: Annotation = { kind: 'pen', id: 'h', points: [{ x: 0, y: 0 }, { x: 40, y: 0 }], stroke: { color: { r: 255, g: 204, b: 0, a: 115 }, width: 12 }, highlighter: true };
const unringed: Annotation = { kind: 'rect', id: 'r', bounds: { x: 10, y: 10, width: 30, height: 20 }, stroke: { color: black, width: 4 }, outline: clear };
const solid: Annotation = { kind: 'redaction', id: 's', bounds: { x: 10.5, y: 20.2, width: 5, height: 5 } };
const doc = { docId: 1, width: 200, height: 100, tileSize: 512, levels: [{ width: 200, height: 100, cols: 1, rows: 1 }] };

beforeEach(() => void vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function show(props: Partial<AnnotationLayerProps>) {
  const layer = { doc, interacting: false, fetchTile: async () => new Uint8Array(0) };
  render(<AnnotationLayer view={{ scale: 2, cx: 100, cy: 50 }} viewport={{ width: 600, height: 300 }} annotations={[]}
    layer={layer} measure={estimateMeasure} {...props} />);
  const svg = screen.getByLabelText('Annotations');
  const shape = (id: string) => svg.querySelector(`[data-id="${id}"]`)!;
  const shadowed = (id: string) => shape(id).querySelector('[filter]') !== null;
  return { svg, shape, shadowed };
}

it('maps picture pixels onto the viewer and draws in export order', () => {
  const { svg } = show({ annotations: [marker, solid, highlighter] });
  expect(svg.getAttribute('width')).toBe('600');
  // The picture's centre (100, 50) at the viewport's centre (300, 150), two screen pixels per picture pixel.
  expect(svg.querySelector('g')!.getAttribute('transform')).toBe('translate(100 50) scale(2)');
  expect([...svg.querySelectorAll('[data-id]')].map((e) => e.getAttribute('data-id'))).toEqual(['s', 'm', 'h']);
});

it('shows a marker\'s number in white bold, a highlighter without outline or shadow, no outline of alpha 0', () => {
  const { shape, shadowed } = show({ annotations: [marker, highlighter, unringed, solid] });
  const digits = shape('m').querySelector('text')!;
  expect([digits.textContent, digits.getAttribute('fill'), digits.getAttribute('font-weight'), digits.getAttribute('text-anchor')]).toEqual(['7', '#fff', 'bold', 'middle']);
  // Baseline at the centre plus 0.38 of the font size 11.
  expect(Number(digits.getAttribute('y'))).toBeCloseTo(54.18, 9);
  expect(shape('h').querySelectorAll('polyline')).toHaveLength(1);
  expect(shape('h').querySelector('polyline')!.getAttribute('stroke')).toBe('rgba(255,204,0,0.451)');
  expect(shadowed('h')).toBe(false);
  expect(shape('r').querySelectorAll('rect')).toHaveLength(1);
  expect(shadowed('r')).toBe(true);
  // A solid redaction covers whole pixels.
  const box = shape('s').querySelector('rect')!;
  expect(['x', 'y', 'width', 'height'].map((k) => box.getAttribute(k))).toEqual(['10', '20', '6', '6']);
  expect(box.getAttribute('fill')).toBe('#000');
});

it('draws no shadows while the view moves, nor for a draft, and nothing but chrome when hidden', () => {
  const moving = show({ annotations: [marker], layer: { doc, interacting: true, fetchTile: async () => new Uint8Array(0) } });
  expect(moving.shadowed('m')).toBe(false);
  cleanup();
  const drafting = show({ annotations: [], draft: marker });
  expect(drafting.shadowed('m')).toBe(false);
  cleanup();
  expect(show({ annotations: [marker] }).shadowed('m')).toBe(true);
  cleanup();
  expect(show({ annotations: [marker], hidden: true }).svg.querySelectorAll('[data-id]')).toHaveLength(0);
});

it('is hidden while it has nothing to show, chrome included', () => {
  const visibility = (props: Partial<AnnotationLayerProps>) => {
    const shown = show(props).svg.style.visibility;
    cleanup();
    return shown;
  };
  expect(visibility({})).toBe('hidden');
  expect(visibility({ annotations: [marker], hidden: true })).toBe('hidden');
  expect(visibility({ selectedIds: new Set(), snapGuides: [], marquee: null, pixelSelection: null, cropDraft: null })).toBe('hidden');
  expect(visibility({ marquee: { x: 0, y: 0, width: 5, height: 5 }, chrome: false })).toBe('hidden');
  expect(visibility({ annotations: [marker] })).toBe('');
  expect(visibility({ draft: marker })).toBe('');
  expect(visibility({ marquee: { x: 0, y: 0, width: 5, height: 5 } })).toBe('');
  expect(visibility({ pixelSelection: { x: 0, y: 0, width: 5, height: 5 }, chrome: false })).toBe('');
  expect(visibility({ cropDraft: { x: 0, y: 0, width: 5, height: 5 } })).toBe('');
});

it('turns a turned annotation about its pivot and everything by the straighten tilt', () => {
  const turned = { ...marker, rotation: 30 } as Annotation;
  const { svg, shape } = show({ annotations: [turned], tilt: -2 });
  expect(svg.querySelector('g')!.getAttribute('transform')).toBe('translate(100 50) scale(2) rotate(-2 100 50)');
  expect(shape('m').querySelector('g[transform]')!.getAttribute('transform')).toBe('rotate(30 50 50)');
});

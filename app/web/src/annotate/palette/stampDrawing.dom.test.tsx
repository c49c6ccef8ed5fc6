import { act, cleanup, render } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { DEFAULT_STYLE, STAMPS } from '../editor/style';
import type { Annotation } from '../geometry/types';
import { AnnotationShape } from '../layer/AnnotationShape';
import { StampPreview } from './StampPreview';
import { Stickers } from './Stickers';
import type { ToolHost } from './toolHost';

afterEach(cleanup);

const host: ToolHost = {
  picture: true, tool: 'select', setTool: vi.fn(), style: DEFAULT_STYLE, setStyle: vi.fn(), stampItem: null, armStamp: vi.fn(),
  place: vi.fn(), pictureAt: () => null, pickFromImage: vi.fn(),
};

// What the layer draws for a placed stamp of radius 10 at the origin, without outline or label: the
// face alone, the same box as the panel's pictures.
function layerFace(stamp: (typeof STAMPS)[number]): string {
  const annotation = {
    id: 's', kind: 'stamp', position: { x: 0, y: 0 }, symbol: stamp.symbol, color: stamp.color, radius: 10, label: null,
    outline: { r: 0, g: 0, b: 0, a: 0 },
  } as Annotation;
  const { container, unmount } = render(
    <svg><AnnotationShape annotation={annotation} measure={() => 0} shadows={false} source={null} /></svg>,
  );
  const face = container.querySelector('g[opacity]')!.innerHTML;
  unmount();
  return face;
}

it.each(STAMPS.map((s) => [s.label, s] as const))('the panel and the preview draw the %s stamp as the layer does', async (label, stamp) => {
  const layer = layerFace(stamp);
  expect(layer).toMatch(/<circle/);

  render(<Stickers host={host} emojiPicture={async () => null} hints={false} ghostSize={40} />);
  await act(async () => undefined);
  const button = Array.from(document.querySelectorAll('.lv-stamp-choice')).find((b) => b.textContent?.endsWith(label))!;
  expect(button.querySelector('svg')!.innerHTML).toBe(layer);
  cleanup();

  const stage = createRef<HTMLDivElement>();
  const { rerender } = render(<div ref={stage} />);
  rerender(<div ref={stage}><StampPreview item={{ type: 'stamp', stamp: stamp.key }} stage={stage} size={30} /></div>);
  act(() => void stage.current!.dispatchEvent(new MouseEvent('pointermove', { clientX: 5, clientY: 5 })));
  expect(document.querySelector('.lv-stamp-preview svg')!.innerHTML).toBe(layer);
});

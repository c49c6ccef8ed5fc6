import { describe, expect, it } from 'vitest';
import { EdgeDrag, edgeFrame, type Edge, type FrameRequest, type WindowFrame } from './windowEdges';

const start: WindowFrame = { x: 100, y: 200, width: 1000, height: 700, top: 30 };

describe('edgeFrame', () => {
  it.each<[Edge, number, number, FrameRequest]>([
    ['e', 50.4, 999, { x: null, y: null, width: 1050, height: 700 }],
    ['e', -400, 0, { x: null, y: null, width: 800, height: 700 }],
    ['s', 999, 30.6, { x: null, y: null, width: 1000, height: 731 }],
    ['s', 0, -300, { x: null, y: null, width: 1000, height: 500 }],
    ['w', -50, 999, { x: 50, y: null, width: 1050, height: 700 }],
    ['w', 300, 0, { x: 300, y: null, width: 800, height: 700 }],
    ['n', 999, -40, { x: null, y: 160, width: 1000, height: 740 }],
    ['n', 0, 250, { x: null, y: 400, width: 1000, height: 500 }],
    // Not above the work area's top: at most y + height − top tall.
    ['n', 0, -500, { x: null, y: 30, width: 1000, height: 870 }],
    ['se', 10, 20, { x: null, y: null, width: 1010, height: 720 }],
    ['nw', -10, -20, { x: 90, y: 180, width: 1010, height: 720 }],
    ['ne', 10, 20, { x: null, y: 220, width: 1010, height: 680 }],
    ['sw', 10, 20, { x: 110, y: null, width: 990, height: 720 }],
  ])('%s by (%d, %d)', (edge, dx, dy, frame) => {
    expect(edgeFrame(edge, start, dx, dy)).toEqual(frame);
  });

  it('grows upwards freely when the work area is unknown', () => {
    expect(edgeFrame('n', { ...start, top: undefined }, 0, -500)).toEqual({ x: null, y: -300, width: 1000, height: 1200 });
  });
});

function harness(edge: Edge, frame: WindowFrame = start) {
  const sent: FrameRequest[] = [];
  const answers: Array<(ok: boolean) => void> = [];
  const pageSizes: Array<{ width: number; height: number } | null> = [];
  const drag = new EdgeDrag(edge, frame, 500, 400, {
    setWindowFrame: (f) => {
      sent.push(f);
      return new Promise<void>((resolve, reject) => answers.push((ok) => (ok ? resolve() : reject(new Error('x')))));
    },
    setPageSize: (size) => pageSizes.push(size),
  });
  const answer = async (ok = true) => {
    answers.shift()!(ok);
    await Promise.resolve();
    await Promise.resolve();
  };
  return { drag, sent, pageSizes, answer };
}

describe('EdgeDrag', () => {
  it('keeps one call in flight, the newest frame waiting, and skips a frame equal to the last', async () => {
    const { drag, sent, answer } = harness('e');
    drag.move(510, 400);
    drag.move(520, 400);
    drag.move(530, 400);
    drag.move(530, 450);
    expect(sent).toEqual([{ x: null, y: null, width: 1010, height: 700 }]);
    await answer();
    expect(sent).toHaveLength(2);
    expect(sent[1].width).toBe(1030);
    await answer();
    expect(sent).toHaveLength(2);
  });

  it('moves the pointer origin with a window that moved, so a still pointer asks for nothing new', async () => {
    const { drag, sent, answer } = harness('w');
    drag.move(480, 400);
    expect(sent).toEqual([{ x: 80, y: null, width: 1020, height: 700 }]);
    await answer();
    // The window moved 20 points left: the same screen point is now 20 points further right in the page.
    drag.move(500, 400);
    expect(sent).toHaveLength(1);
    drag.move(490, 400);
    expect(sent[1]).toEqual({ x: 70, y: null, width: 1030, height: 700 });
  });

  it('sizes the page at once while shrinking and hands it back after the release and the last call', async () => {
    const { drag, pageSizes, answer } = harness('s');
    drag.move(500, 450);
    expect(pageSizes).toEqual([]);
    drag.move(500, 380);
    expect(pageSizes).toEqual([{ width: 1000, height: 680 }]);
    drag.release();
    expect(pageSizes).toHaveLength(1);
    await answer();
    // The page follows each frame the window took; a refused one changes nothing.
    expect(pageSizes).toEqual([{ width: 1000, height: 680 }, { width: 1000, height: 750 }]);
    await answer(false);
    expect(pageSizes).toEqual([{ width: 1000, height: 680 }, { width: 1000, height: 750 }, null]);
  });
});

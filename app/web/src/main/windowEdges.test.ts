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
  let pointer = { x: 500, y: 400 };
  let pointerReads = 0;
  const drag = new EdgeDrag(edge, frame, { ...pointer }, {
    pointer: async () => {
      pointerReads += 1;
      return { ...pointer };
    },
    setWindowFrame: (f) => {
      sent.push(f);
      return new Promise<void>((resolve, reject) => answers.push((ok) => (ok ? resolve() : reject(new Error('x')))));
    },
    setPageSize: (size) => pageSizes.push(size),
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const moveTo = async (x: number, y: number) => {
    pointer = { x, y };
    drag.move();
    await settle();
  };
  const answer = async (ok = true) => {
    answers.shift()!(ok);
    await settle();
  };
  return { drag, sent, pageSizes, moveTo, answer, reads: () => pointerReads, settle };
}

describe('EdgeDrag', () => {
  it('keeps one call in flight and then asks for the frame at the pointer\'s latest position', async () => {
    const { sent, moveTo, answer, reads } = harness('e');
    await moveTo(510, 400);
    await moveTo(520, 400);
    await moveTo(530, 450);
    expect(sent).toEqual([{ x: null, y: null, width: 1010, height: 700 }]);
    await answer();
    expect(sent).toEqual([{ x: null, y: null, width: 1010, height: 700 }, { x: null, y: null, width: 1030, height: 700 }]);
    expect(reads()).toBe(2);
    await answer();
    await moveTo(530, 480);
    expect(sent).toHaveLength(2);
  });

  it('moves a west edge with the pointer on the desktop, the window\'s right side still', async () => {
    const { sent, moveTo, answer } = harness('w');
    await moveTo(480, 400);
    await answer();
    await moveTo(400, 390);
    expect(sent).toEqual([{ x: 80, y: null, width: 1020, height: 700 }, { x: 0, y: null, width: 1100, height: 700 }]);
  });

  it('sizes the page at once while shrinking and hands it back after the release and the last call', async () => {
    const { drag, pageSizes, moveTo, answer, settle } = harness('s');
    await moveTo(500, 450);
    expect(pageSizes).toEqual([]);
    await moveTo(500, 380);
    drag.release();
    await settle();
    expect(pageSizes).toEqual([]);
    await answer();
    // The pointer's last position is asked for next: a smaller frame, so the page shrinks before the call.
    expect(pageSizes).toEqual([{ width: 1000, height: 680 }]);
    await answer(false);
    expect(pageSizes).toEqual([{ width: 1000, height: 680 }, null]);
  });
});

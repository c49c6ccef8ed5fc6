import { expect, it } from 'vitest';
import { parseFirstView } from './firstView';

const FACTS = { path: '/p.jpg', width: 2, height: 1, fullWidth: 8, fullHeight: 4, exifOrientation: 6, iccProfile: null, colorConverted: false };

function body(facts: unknown, pixelBytes: number, head = JSON.stringify(facts)): ArrayBuffer {
  const text = new TextEncoder().encode(head);
  const out = new Uint8Array(4 + text.length + pixelBytes);
  new DataView(out.buffer).setUint32(0, text.length, true);
  out.set(text, 4);
  out.fill(7, 4 + text.length);
  return out.buffer;
}

it('reads the facts and the pixels that follow them', () => {
  const view = parseFirstView(body(FACTS, 8))!;
  expect(view).toMatchObject(FACTS);
  expect([...view.pixels]).toEqual([7, 7, 7, 7, 7, 7, 7, 7]);
});

it.each([
  ['too short for its length', new ArrayBuffer(3)],
  ['a length past the end', body(FACTS, 8).slice(0, 20)],
  ['facts that are not JSON', body(null, 8, '{"path":')],
  ['a pixel short', body(FACTS, 7)],
  ['a pixel too many', body(FACTS, 12)],
  ['a size of zero', body({ ...FACTS, width: 0 }, 0)],
  ['a profile that is not a text', body({ ...FACTS, iccProfile: 3 }, 8)],
  ['no path', body({ ...FACTS, path: undefined }, 8)],
])('refuses %s', (_, bytes) => {
  expect(parseFirstView(bytes)).toBeNull();
});

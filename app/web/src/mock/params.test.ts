import { expect, it } from 'vitest';
import { newTabAddress } from './params';

it.each([
  ['http://127.0.0.1:5173/?window=main&demo=1&open=%2Fold.png&pdf=x', ['/new a.png', '/b.pdf'],
    'http://127.0.0.1:5173/?window=main&pdf=x&open=%2Fnew+a.png&open=%2Fb.pdf'],
  ['http://127.0.0.1:5173/', [], 'http://127.0.0.1:5173/'],
])('a new window of %s for %j is %s', (href, paths, address) => {
  expect(newTabAddress(href, paths)).toBe(address);
});

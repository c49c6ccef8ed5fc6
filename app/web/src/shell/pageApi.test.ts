import { expect, it } from 'vitest';
import { windowLabel, type PageApi } from './pageApi';

it('takes the label from the shell, else from the address, else "main"', () => {
  expect(windowLabel({ label: 'w3' } as PageApi, '?window=rec-bar')).toBe('w3');
  expect(windowLabel(undefined, '?window=rec-bar')).toBe('rec-bar');
  expect(windowLabel(undefined, '?demo=1')).toBe('main');
  expect(windowLabel(undefined, '')).toBe('main');
});

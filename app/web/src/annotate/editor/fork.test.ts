import { describe, expect, it } from 'vitest';
import { forkRequest } from './fork';
import { EMPTY_STATE } from './history';

const opened = { docId: 4, path: '/home/me/shot.final.png', derived: false };

describe('fork requests', () => {
  it.each([
    ['a picture that is its own file names it as source', EMPTY_STATE, opened, { docId: 4, sourcePath: '/home/me/shot.final.png' }],
    ['a capture has no source file', EMPTY_STATE, { ...opened, derived: true }, { docId: 4, sourcePath: null }],
    ['an edited picture is sent instead of the file', { ...EMPTY_STATE, image: { docId: 9 } }, opened, { docId: 9, sourcePath: null }],
  ])('%s', (_, state, doc, expected) => {
    expect(forkRequest(state, doc, 'shot.final.png', 'fork')).toEqual({ ...expected, annotations: [], crop: null, name: 'shot.final (fork)' });
  });

  it('has nothing to fork without a picture id', () => {
    expect(forkRequest(EMPTY_STATE, { path: '/x.png' }, 'x.png', 'fork')).toBeNull();
  });
});

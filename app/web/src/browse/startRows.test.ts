import { expect, it } from 'vitest';
import { resumeDetail, sessionSummary, sessionTitle, shownRecent, shownResume, type SessionItem, type StartSession } from './startRows';

const item = (over: Partial<SessionItem> = {}): SessionItem => ({
  name: 'a.png', source: '/p/a.png', annotations: 0, edited: false, sourceMissing: false, sourceChanged: false, ...over,
});
const session = (...items: SessionItem[]): StartSession => ({ id: 's', items });
const recent = ['/p/1.png', '/p/2.png', '/p/3.png', '/p/4.png', '/p/5.png', '/p/6.png'];

it.each([
  ['one item by its name as it is', session(item({ name: 'Photo {n}.png' })), { plain: 'Photo {n}.png' }],
  ['several by the first and the count of the others', session(item(), item(), item()), { key: '{name} + {n} more', values: { name: 'a.png', n: 2 } }],
  ['a nameless one as untitled', session(item({ name: '' })), { key: 'Untitled' }],
])('titles %s', (_what, s, title) => {
  expect(sessionTitle(s)).toEqual(title);
});

it.each([
  ['nothing but the changes', session(item()), ['Unsaved changes']],
  ['one annotation', session(item({ annotations: 1 })), ['Unsaved changes', '{n} annotation']],
  ['annotations summed, edited and a missing file over a changed one',
    session(item({ annotations: 2, sourceChanged: true }), item({ annotations: 3, edited: true, sourceMissing: true })),
    ['Unsaved changes', '{n} annotations', 'edited', 'file missing']],
  ['a changed file', session(item({ sourceChanged: true })), ['Unsaved changes', 'file changed']],
])('sums up %s', (_what, s, keys) => {
  expect(sessionSummary(s).map((text) => ('key' in text ? text.key : text.plain))).toEqual(keys);
});

it('names the page and the annotations of the picture to resume', () => {
  expect(resumeDetail({ path: '/p/a.pdf', name: 'a.pdf', page: 3, annotations: 4 })).toEqual([
    { key: 'Open when you quit' }, { key: 'Page {n}', values: { n: 3 } }, { key: '{n} annotations', values: { n: 4 } },
  ]);
  expect(resumeDetail({ path: '/p/a.png', name: 'a.png', annotations: 0 })).toEqual([{ key: 'Open when you quit' }]);
});

it('leaves out the resume row when a session brings its picture back', () => {
  const resume = { path: '/p/a.png/', name: 'a.png', annotations: 0 };
  expect(shownResume(resume, [session(item())])).toBeNull();
  expect(shownResume(resume, [session(item({ source: null }))])).toBe(resume);
});

it.each([
  ['five with nothing above', null, 0, recent.slice(0, 5)],
  ['four under a resume row, without the resumed file', { path: '/p/2.png', name: '2.png', annotations: 0 }, 0, ['/p/1.png', '/p/3.png', '/p/4.png', '/p/5.png']],
  ['at least two under two sessions and a resume row', { path: '/p/9.png', name: '9.png', annotations: 0 }, 2, ['/p/1.png', '/p/2.png']],
  ['at least two under many sessions', null, 7, ['/p/1.png', '/p/2.png']],
])('lists %s', (_what, resume, sessions, shown) => {
  expect(shownRecent(recent, resume, sessions)).toEqual(shown);
});

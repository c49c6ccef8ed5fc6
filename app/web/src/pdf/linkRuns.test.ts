import { describe, expect, it, vi } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { LinkEditorState } from './linkEditorState';
import type { PdfDocuments } from './pdfDocuments';
import { linkRuns } from './selectionCommands';

const own = { x: 10, y: 20, w: 100, h: 12, id: '5R', url: 'https://example.org/a' };

function setUp() {
  const linkEditor = new LinkEditorState();
  linkEditor.hovered = own;
  const pdfs = { linkEditor, pageOf: () => ({ document: { pages: ['/a', '/b', '/c'] } }) } as unknown as PdfDocuments;
  let list: readonly Annotation[] = [];
  const annotator = { changeLinks: (update: (l: readonly Annotation[]) => readonly Annotation[]) => { list = update(list); } };
  const opener = { goToPage: vi.fn(), openUrl: vi.fn(async () => undefined), notify: vi.fn(), reportError: vi.fn() };
  const copy = vi.fn(async () => undefined);
  const runs = linkRuns({ pdfs, picture: '/a', annotator, opener, copy });
  return { runs, linkEditor, opener, copy, list: () => list };
}

describe('the context menu on a link', () => {
  it('opens, copies, edits and removes the link under the pointer', () => {
    const { runs, linkEditor, opener, copy, list } = setUp();
    runs['link.open']();
    runs['link.copyAddress']();
    expect(opener.openUrl).toHaveBeenCalledWith('https://example.org/a');
    expect(copy).toHaveBeenCalledWith('https://example.org/a');
    runs['link.edit']();
    expect(linkEditor.current).toEqual({ picture: '/a', boxes: [{ x: 10, y: 20, width: 100, height: 12 }], link: own, pageCount: 3 });
    runs['link.remove']();
    expect(list()).toEqual([expect.objectContaining({ bounds: { x: 10, y: 20, width: 100, height: 12 }, link: { replaces: '5R', removed: true } })]);
  });

  it('does nothing once the pointer has left the link', () => {
    const { runs, linkEditor, list } = setUp();
    linkEditor.hovered = null;
    runs['link.edit']();
    runs['link.remove']();
    expect([linkEditor.current, list()]).toEqual([null, []]);
  });
});

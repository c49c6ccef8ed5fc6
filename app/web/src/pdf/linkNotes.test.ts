import { describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { mergedLinks, withChangedLink, withNewLink, withoutLink, writtenLinks } from './linkNotes';
import type { PdfLinkBox } from './pageLinks';

const clear = { r: 0, g: 0, b: 0, a: 0 };
const own: PdfLinkBox = { x: 10, y: 10, w: 100, h: 20, id: '12R', url: 'https://old.example/' };
const toPage: PdfLinkBox = { x: 10, y: 50, w: 100, h: 20, id: '13R', page: 3 };
const box = { x: 10, y: 90, width: 80, height: 18 };

const shown = (list: readonly Annotation[]) => mergedLinks([own, toPage], list).map(({ url, page, id, note }) => ({ url, page, id, note: note !== undefined }));

describe('link notes over the page’s own links', () => {
  it('adds a link over every selected line, shown and written', () => {
    const list = withNewLink([], [box, { ...box, y: 110 }], { url: 'https://new.example/' });
    expect(list).toHaveLength(2);
    expect(list[0]).toMatchObject({ kind: 'highlight', bounds: box, color: clear, link: { url: 'https://new.example/' } });
    expect(shown(list).slice(2)).toEqual([
      { url: 'https://new.example/', page: undefined, id: undefined, note: true },
      { url: 'https://new.example/', page: undefined, id: undefined, note: true },
    ]);
  });

  it('changes a page link by a note that replaces it, and changes that note in place afterwards', () => {
    const once = withChangedLink([], own, { page: 0 });
    expect(shown(once)).toEqual([
      { url: undefined, page: 3, id: '13R', note: false },
      { url: undefined, page: 0, id: '12R', note: true },
    ]);
    const merged = mergedLinks([own, toPage], once);
    const twice = withChangedLink(once, merged[1], { url: 'https://b.example/' });
    expect(twice).toHaveLength(1);
    expect(twice[0]).toMatchObject({ link: { url: 'https://b.example/', replaces: '12R' } });
  });

  it('removes a page link with a mark, and a changed page link by turning its note into the mark', () => {
    expect(shown(withoutLink([], own)).map((l) => l.id)).toEqual(['13R']);
    const changed = withChangedLink([], own, { page: 1 });
    const removed = withoutLink(changed, mergedLinks([own], changed)[0]);
    expect(removed).toEqual([{ ...changed[0], link: { replaces: '12R', removed: true } }]);
    expect(mergedLinks([own], removed)).toEqual([]);
  });

  it('removes a link the user made without a trace', () => {
    const list = withNewLink([], [box], { page: 2 });
    expect(withoutLink(list, mergedLinks([], list)[0])).toEqual([]);
  });
});

describe('links written with a page', () => {
  const redaction: Annotation = { id: 'r', kind: 'redaction', bounds: { x: 0, y: 0, width: 200, height: 30 } };

  it('leaves out links under a redaction, but not those touching its edge', () => {
    const edge: PdfLinkBox = { x: 0, y: 30, w: 50, h: 10, page: 1 };
    expect(writtenLinks([own, edge], [redaction])).toEqual([{ box: { x: 0, y: 30, width: 50, height: 10 }, page: 1 }]);
  });

  it('drops addresses that may not be opened and keeps page numbers', () => {
    const script: PdfLinkBox = { x: 0, y: 0, w: 5, h: 5, url: 'javascript:alert(1)' };
    expect(writtenLinks([script, own, toPage], [])).toEqual([
      { box: { x: 10, y: 10, width: 100, height: 20 }, url: 'https://old.example/' },
      { box: { x: 10, y: 50, width: 100, height: 20 }, page: 3 },
    ]);
  });
});

import { describe, expect, it, vi } from 'vitest';
import type { ExtraOption, SendTarget, SheetRequest } from './exportSheet';
import {
  answerOf, cardGroups, choose, controlsOf, dimensionsText, estimateJobs, initialState, moveChoice, notesOf, sendSection,
  sizeOf, sizeText, tileDisabled, type SheetState,
} from './exportSheetModel';

const lorvane: ExtraOption = { id: 'lorvane', label: 'Lorvane document (.lorvane)', note: 'Keeps the picture and every annotation editable.', fixedSize: null, estimate: async () => 9000 };
const pdf: ExtraOption = { id: 'pdf', label: 'PDF', note: 'The whole PDF is written, every page with its annotations.', fixedSize: 123_000, estimate: null };
const gif: ExtraOption = { id: 'animation', label: 'GIF', note: 'The animation keeps its format; annotations are drawn on every frame.', fixedSize: null, estimate: async () => 5 };

function request(over: Partial<SheetRequest> = {}): SheetRequest {
  return {
    destination: { kind: 'picture' }, extras: [lorvane],
    preferences: { format: 'png', quality: 90, lossless: false, compress: false },
    recommended: 'png', advanced: true, width: 640, height: 480, cropped: false, transparent: false, annotated: false,
    oraSource: false, estimate: async () => 1, targets: Promise.resolve([]), ...over,
  };
}

const full = (over: Partial<SheetState> = {}): SheetState =>
  ({ layout: 'full', choice: 'png', format: 'png', quality: 90, lossless: false, compress: false, ...over });

const texts = (req: SheetRequest, state: SheetState) => notesOf(req, state).map((n) => (n.warning ? `! ${n.text}` : n.text));

const FLATTENED = 'Annotations are flattened into the exported image.';
const ORA_LAYER = 'Keeps annotations on their own layer; they become pixels when reopened.';
const ORA_MERGE = '! This OpenRaster file’s layers will be merged into one Background layer.';
const COMPRESSED = 'Keeps at most 256 colours: right for screenshots, while photos may lose fine shades.';

describe('the sheet model', () => {
  it.each<[string, Partial<SheetRequest>, Partial<SheetState>, string[]]>([
    ['plain PNG', {}, {}, []],
    ['annotated PNG', { annotated: true }, {}, [FLATTENED]],
    ['compressed PNG', {}, { compress: true }, [COMPRESSED]],
    ['transparent PNG', { transparent: true }, {}, []],
    ['transparent JPEG', { transparent: true, annotated: true }, { choice: 'jpeg', format: 'jpeg' },
      [FLATTENED, '! JPEG has no transparency: transparent areas become white.']],
    ['opaque BMP', {}, { choice: 'bmp', format: 'bmp' }, []],
    ['transparent BMP', { transparent: true }, { choice: 'bmp', format: 'bmp' }, ['! BMP has no transparency: transparent areas become white.']],
    ['transparent WebP', { transparent: true }, { choice: 'webp', format: 'webp' }, []],
    ['annotated OpenRaster', { annotated: true }, { choice: 'ora', format: 'ora' }, [ORA_LAYER]],
    ['OpenRaster from an OpenRaster file', { oraSource: true }, { choice: 'ora', format: 'ora' }, [ORA_LAYER, ORA_MERGE]],
    ['page of a long PDF', { destination: { kind: 'pdfPage', page: 2, pageCount: 5 }, extras: [pdf, lorvane] }, {},
      ['Only page 2 of 5 is exported.']],
    ['page of a one-page PDF', { destination: { kind: 'pdfPage', page: 1, pageCount: 1 }, extras: [pdf, lorvane] }, {}, []],
    ['the PDF extra', { destination: { kind: 'pdfPage', page: 2, pageCount: 5 }, extras: [pdf, lorvane], annotated: true, transparent: true },
      { choice: 'pdf', format: 'jpeg' }, ['The whole PDF is written, every page with its annotations.']],
    ['the lorvane extra', { annotated: true }, { choice: 'lorvane' }, ['Keeps the picture and every annotation editable.']],
    ['simple layout, transparent JPEG of a long PDF page', { destination: { kind: 'pdfPage', page: 3, pageCount: 4 }, transparent: true, annotated: true },
      { layout: 'simple', choice: 'jpeg', format: 'jpeg', compress: true },
      ['! JPEG has no transparency: transparent areas become white.', 'Only page 3 of 4 is exported.']],
    ['simple layout, an extra', { annotated: true }, { layout: 'simple', choice: 'lorvane' }, []],
  ])('notes for %s', (_, req, state, expected) => {
    expect(texts(request(req), full(state))).toEqual(expected);
  });

  it.each<[Partial<SheetState>, [boolean, boolean, boolean]]>([
    [{ choice: 'png' }, [false, true, false]],
    [{ choice: 'jpeg' }, [false, false, true]],
    [{ choice: 'webp' }, [true, false, true]],
    [{ choice: 'webp', lossless: true }, [true, false, false]],
    [{ choice: 'tiff' }, [false, false, false]],
    [{ choice: 'lorvane', format: 'jpeg' }, [false, false, false]],
    [{ layout: 'simple', choice: 'jpeg' }, [false, false, false]],
  ])('option controls for %j (lossless, compress, quality)', (state, [lossless, compress, quality]) => {
    expect(controlsOf(full(state))).toEqual({ lossless, compress, quality });
  });

  it('starts where the layout and destination say', () => {
    const prefs = { format: 'webp' as const, quality: 70, lossless: true, compress: true };
    expect(initialState(request({ preferences: prefs, advanced: false, recommended: 'jpeg' })))
      .toEqual({ layout: 'simple', choice: 'jpeg', format: 'jpeg', quality: 70, lossless: true, compress: true });
    expect(initialState(request({ preferences: prefs, advanced: false, recommended: 'animation', extras: [gif, lorvane] })))
      .toMatchObject({ layout: 'simple', choice: 'animation', format: 'webp' });
    expect(initialState(request({ preferences: prefs }))).toMatchObject({ layout: 'full', choice: 'webp', format: 'webp' });
    expect(initialState(request({ destination: { kind: 'pdfPage', page: 1, pageCount: 2 }, extras: [pdf, lorvane] })))
      .toMatchObject({ layout: 'full', choice: 'pdf', format: 'png' });
    expect(initialState(request({ destination: { kind: 'animation', extension: 'gif' }, extras: [gif, lorvane] })))
      .toMatchObject({ choice: 'animation' });
  });

  it('lists the cards with their names and captions, grouped only when extras exist', () => {
    const groups = (req: SheetRequest, state = full()) =>
      cardGroups(req, state).map((g) => [g.label, g.cards.map((c) => `${c.name}: ${c.caption}`)]);
    const pictures = ['PNG: Lossless · transparency', 'JPEG: Small · photos', 'WebP: Small · modern', 'TIFF: Lossless · archival',
      'BMP: Uncompressed', 'OpenRaster: Layers'];
    expect(groups(request({ extras: [] }))).toEqual([[null, pictures]]);
    expect(groups(request({ extras: [gif, pdf, lorvane] }))).toEqual([
      ['Picture', pictures], ['Document', ['GIF: Keeps the animation', 'PDF: Portable document', 'Lorvane: Editable annotations']],
    ]);
    expect(groups(request(), full({ layout: 'simple', choice: 'jpeg' }))).toEqual([[null, ['JPEG: Small · photos']]]);
    expect(groups(request({ destination: { kind: 'animation', extension: 'gif' }, extras: [gif, lorvane] })))
      .toEqual([[null, ['GIF: Keeps the animation', 'Lorvane: Editable annotations']]]);
  });

  it('moves the choice with the arrow keys across both groups, wrapping at the ends', () => {
    const req = request({ extras: [pdf, lorvane] });
    const seen: string[] = [];
    let state = full({ choice: 'bmp', format: 'bmp' });
    for (let i = 0; i < 5; i += 1) seen.push((state = moveChoice(req, state, 1)).choice);
    expect(seen).toEqual(['ora', 'pdf', 'lorvane', 'png', 'jpeg']);
    expect(moveChoice(req, full(), -1)).toMatchObject({ choice: 'lorvane', format: 'png' });
  });

  it('answers the options with the last picture format, the extra and the target', () => {
    const copy: SendTarget = { id: 'copy', group: 'copy', label: 'Copy', icon: null, tint: '#6b7280', monogram: '', hint: null, disabled: null };
    const jpeg = choose(full({ quality: 42, lossless: true }), 'jpeg');
    expect(answerOf(jpeg)).toEqual({ format: 'jpeg', quality: 42, lossless: true, compress: false });
    expect(answerOf(choose(jpeg, 'lorvane'), copy)).toEqual({ format: 'jpeg', quality: 42, lossless: true, compress: false, extra: 'lorvane', send: copy });
  });

  it('asks for one estimate per picture format with the current options, the chosen first, then the estimable extras', () => {
    const estimate = vi.fn(async () => 1);
    // A fixed size wins over an estimate.
    const req = request({ estimate, extras: [{ ...pdf, estimate: async () => 1 }, gif, lorvane] });
    const keys = (state: SheetState) => estimateJobs(req, state).map((job) => job.key);
    expect(keys(full({ choice: 'webp', quality: 55, compress: true }))).toEqual([
      'p:{"format":"webp","quality":55,"lossless":false}',
      'p:{"format":"png","compress":true}', 'p:{"format":"jpeg","quality":55}', 'p:{"format":"tiff"}',
      'p:{"format":"bmp"}', 'p:{"format":"ora"}', 'x:animation', 'x:lorvane',
    ]);
    expect(keys(full({ choice: 'webp', lossless: true })).slice(0, 2)).toEqual(['p:{"format":"webp","lossless":true}', 'p:{"format":"png"}']);
    expect(keys(full({ choice: 'lorvane' })).slice(0, 2)).toEqual(['x:lorvane', 'p:{"format":"png"}']);
    expect(keys(full({ choice: 'pdf' }))).not.toContain('x:pdf');
    expect(keys(full({ layout: 'simple', choice: 'jpeg', quality: 80 }))).toEqual(['p:{"format":"jpeg","quality":80}']);
    expect(keys(full({ layout: 'simple', choice: 'pdf' }))).toEqual([]);
    void estimateJobs(req, full({ choice: 'jpeg', quality: 31 }))[0].run();
    expect(estimate).toHaveBeenCalledWith({ format: 'jpeg', quality: 31 });
  });

  it('shows a fixed size, an estimate, "Estimating…" or nothing', () => {
    const req = request({ extras: [pdf, lorvane] });
    const known = new Map<string, number | null>([['p:{"format":"png"}', 45_000], ['x:lorvane', null]]);
    const size = (choice: 'png' | 'jpeg' | 'pdf' | 'lorvane') => sizeText(sizeOf(req, full(), choice, (k) => known.get(k)), 'en');
    expect([size('png'), size('jpeg'), size('pdf'), size('lorvane')]).toEqual(['≈ 45 KB', 'Estimating…', '≈ 123 KB', '']);
  });

  it('writes the footer size with the crop', () => {
    expect(dimensionsText(request())).toBe('640 × 480 px');
    expect(dimensionsText(request({ width: 12, height: 3, cropped: true }))).toBe('12 × 3 px (crop applied)');
  });

  it('groups the send targets and disables social and cloud tiles while an extra is chosen', () => {
    const tile = (id: string, group: SendTarget['group'], disabled: string | null = null): SendTarget =>
      ({ id, group, label: id, icon: null, tint: '#000', monogram: id[0], hint: null, disabled });
    const copy = tile('copy', 'copy', 'This cannot be copied');
    const mail = tile('system:Mail', 'system');
    const x = tile('social:x', 'social');
    const box = tile('cloud:/b', 'cloud');
    const layout = (targets: SendTarget[], kind: 'simple' | 'full' = 'full') => {
      const section = sendSection(targets, kind);
      return section && { label: section.label, groups: section.groups.map((g) => [g.label, g.targets.map((s) => s.id)]) };
    };
    expect(layout([])).toBeNull();
    expect(layout([copy, mail], 'simple')).toEqual({ label: 'Share', groups: [[null, ['copy', 'system:Mail']]] });
    expect(layout([copy, mail, x, box])).toEqual({
      label: 'Send to', groups: [['Copy & system', ['copy', 'system:Mail']], ['Social networks', ['social:x']], ['Cloud', ['cloud:/b']]],
    });
    const reasons = (state: SheetState) => [copy, mail, x, box].map((s) => tileDisabled(s, state));
    expect(reasons(full())).toEqual(['This cannot be copied', null, null, null]);
    expect(reasons(full({ choice: 'lorvane' }))).toEqual(['This cannot be copied', null, 'Choose a picture format to use this', 'Choose a picture format to use this']);
  });
});

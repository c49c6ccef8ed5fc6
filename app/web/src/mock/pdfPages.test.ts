import { describe, expect, it } from 'vitest';
import { pdfPagePath } from './pdfPages';

const png = (width: number, height: number) => {
  const bytes = new Uint8Array(24);
  bytes.set([0x89, 0x50, 0x4e, 0x47]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
};

describe('the stand-in\'s page pictures', () => {
  it('stores a page under the PDF\'s stem and 1-based page number, with the PNG\'s size', () => {
    const { path, size } = pdfPagePath({ 'x-pdf': encodeURIComponent('/docs/Report.final.pdf'), 'x-index': '41' }, png(1700, 2400));
    expect(path).toMatch(/^\/tmp\/Lorvane-pdf\/4242-[0-9a-f]{16}\/Report\.final p0042\.png$/);
    expect(size).toEqual({ width: 1700, height: 2400 });
    expect(pdfPagePath({ 'x-pdf': '%2Fa%3Ab.pdf', 'x-index': '+12344' }, png(1, 1).buffer).path).toMatch(/\/ab p12345\.png$/);
  });

  it.each([
    [{ 'x-index': '0' }, png(1, 1), 'missing x-pdf'],
    [{ 'x-pdf': 'a\u00e9.pdf', 'x-index': '0' }, png(1, 1), 'missing x-pdf'],
    [{ 'x-pdf': '/a.pdf', 'x-index': '-1' }, png(1, 1), 'missing x-index'],
    [{ 'x-pdf': '/a.pdf', 'x-index': '4294967296' }, png(1, 1), 'missing x-index'],
    [{ 'x-pdf': '/a.pdf', 'x-index': '0' }, { png: 1 }, 'the page picture must be sent as raw bytes'],
    [{ 'x-pdf': '/a.pdf', 'x-index': '0' }, new TextEncoder().encode('GIF89a'), 'a page picture must be a PNG'],
  ])('refuses %j', (headers, body, message) => {
    expect(() => pdfPagePath(headers as Record<string, string>, body)).toThrow(expect.objectContaining({ code: 'invalid', message }));
  });
});

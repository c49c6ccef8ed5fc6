// The PDF module on real files, with PDF.js's build for Node.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import * as legacy from 'pdfjs-dist/legacy/build/pdf.mjs';
import type { PdfLib } from './pdfLibrary';
import { pageFindItems } from './findItems';
import { findInLines } from './findMatches';
import { loadPdf, pdfOpenProblem, PdfPasswordCancelled } from './loadPdf';
import { loadPdfLinks } from './pageLinks';
import { pageScale } from './pageScale';
import { readingLines } from './readingLines';

const lib = legacy as unknown as PdfLib;
const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`../../../../tests/fixtures/pdf/${name}`, import.meta.url)));
const open = (name: string, ask?: (wrong: boolean) => Promise<string | null>) => loadPdf(fixture(name), ask, lib);

describe('a PDF on file', () => {
  it('reads a page\'s lines in reading order, and finds a word on them', async () => {
    const doc = await open('google-doc-document.pdf');
    const lines = readingLines(await pageFindItems(doc, 0));
    expect(lines.slice(0, 3).map((l) => l.text)).toEqual(['Example document', 'Beautiful is better than ugly.', 'Explicit is better than implicit.']);
    expect(lines.map((l) => l.text)).toContain('Namespaces are one honking great idea -- let\'s do more of those!');
    const scale = pageScale(596, 842);
    expect(lines[1].box.x).toBeCloseTo(72 * scale, 0);
    expect(lines[1].box.y).toBeGreaterThan(lines[0].box.y);
    const hits = findInLines('BETTER than', 0, lines);
    expect(hits).toHaveLength(8);
    const [first] = hits;
    expect(lines[first.line].text.slice(first.parts[0].from, first.parts[0].to)).toBe('better than');
    await doc.destroy();
  });

  it('keeps a page\'s items once read', async () => {
    const doc = await open('google-doc-document.pdf');
    expect(pageFindItems(doc, 0)).toBe(pageFindItems(doc, 0));
    await expect(pageFindItems(doc, 5)).rejects.toThrow();
    await doc.destroy();
  });

  it('reads web links and page jumps in picture pixels', async () => {
    const web = await open('libre-office-link.pdf');
    const [link] = await loadPdfLinks(web, 0, 2);
    expect(link.url).toMatch(/^https?:\/\//);
    expect(link.w).toBeGreaterThan(0);
    expect(link.h).toBeGreaterThan(0);
    const jumps = (await loadPdfLinks(await open('link-annots.pdf'), 0, 1)).filter((l) => l.page !== undefined);
    expect(jumps.length).toBeGreaterThan(0);
    jumps.forEach((l) => expect(l.page).toBeGreaterThanOrEqual(0));
    await web.destroy();
  });

  it('asks for a password again after a wrong one, and stops when the sheet is cancelled', async () => {
    const asked: boolean[] = [];
    const answers = ['guess', 'other', 'openpassword'];
    const doc = await open('libreoffice-writer-password.pdf', async (wrong) => (asked.push(wrong), answers.shift()!));
    expect(asked).toEqual([false, true, true]);
    expect(doc.numPages).toBeGreaterThan(0);
    await doc.destroy();
    await expect(open('libreoffice-writer-password.pdf', async () => null)).rejects.toBeInstanceOf(PdfPasswordCancelled);
    await expect(open('libreoffice-writer-password.pdf', async () => null)).rejects.toThrow('password cancelled');
  });

  it('names what is wrong with a file that is no PDF or needs a password', async () => {
    const notPdf = await loadPdf(new TextEncoder().encode('hello, not a PDF'), undefined, lib).catch((e: unknown) => e);
    expect(pdfOpenProblem(notPdf)).toBe('The file is damaged or is not a PDF.');
    const locked = await open('libreoffice-writer-password.pdf').catch((e: unknown) => e);
    expect(pdfOpenProblem(locked)).toBe('The password is needed to open it.');
    expect(pdfOpenProblem(new Error('other'))).toBeNull();
  });

  it('recovers a file whose cross-reference table is off', async () => {
    const doc = await open('bad3.pdf');
    expect(doc.numPages).toBe(1);
    await expect(pageFindItems(doc, 0)).resolves.toBeInstanceOf(Array);
    await doc.destroy();
  });
});

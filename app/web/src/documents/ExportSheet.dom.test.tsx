import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ExportSheet } from './ExportSheet';
import type { ExtraOption, SendTarget, SheetRequest } from './exportSheet';

afterEach(cleanup);

const lorvane: ExtraOption = { id: 'lorvane', label: 'Lorvane document (.lorvane)', note: 'Keeps the picture and every annotation editable.', fixedSize: null, estimate: async () => 2_400_000 };

const tile = (id: string, group: SendTarget['group'], label: string, over: Partial<SendTarget> = {}): SendTarget =>
  ({ id, group, label, icon: null, tint: '#6b7280', monogram: label[0], brand: null, hint: null, disabled: null, ...over });
const TARGETS = [
  tile('copy', 'copy', 'Copy'),
  tile('system:Mail', 'system', 'Mail', { icon: 'data:image/png;base64,AAAA' }),
  tile('social:reddit', 'social', 'Reddit', { tint: '#ff4500', hint: 'Copies the picture, then opens Reddit: paste it into your post' }),
  tile('cloud:/home/u/Dropbox', 'cloud', 'Dropbox', { monogram: 'Db', hint: '/home/u/Dropbox' }),
];

function request(over: Partial<SheetRequest> = {}): SheetRequest {
  return {
    destination: { kind: 'picture' }, extras: [lorvane],
    preferences: { format: 'png', quality: 90, lossless: false, compress: false },
    recommended: 'jpeg', advanced: false, width: 800, height: 600, cropped: false, transparent: false, annotated: true,
    oraSource: false, estimate: async (o) => (o.format === 'png' ? 512_000 : 48_000), targets: Promise.resolve(TARGETS), ...over,
  };
}

function open(over: Partial<SheetRequest> = {}) {
  const answer = vi.fn();
  render(<ExportSheet request={request(over)} answer={answer} />);
  return { answer, sheet: screen.getByRole('dialog', { name: 'Save As / Export' }) };
}

const cards = () => screen.getAllByRole('radio').map((card) => card.textContent);
const settle = () => act(() => vi.advanceTimersByTimeAsync(250));

beforeEach(() => {
  vi.useFakeTimers();
  return () => vi.useRealTimers();
});

describe('the export sheet, simple layout', () => {
  it('offers the recommended format alone with its estimate and focuses Save…', async () => {
    const estimate = vi.fn(async () => 48_000);
    open({ estimate });
    expect(cards()).toEqual(['JPEGEstimating…Small · photos']);
    expect(document.activeElement?.textContent).toBe('Save…');
    expect(screen.getByText('800 × 600 px').tagName).toBe('SPAN');
    await settle();
    expect(cards()).toEqual(['JPEG≈ 48 KBSmall · photos']);
    expect(estimate.mock.calls).toEqual([[{ format: 'jpeg', quality: 90 }]]);
    expect(screen.queryByText('Annotations are flattened into the exported image.')).toBeNull();
    expect(screen.queryByRole('slider')).toBeNull();
  });

  it('estimates when mounted twice over, as strict mode does', async () => {
    render(<StrictMode><ExportSheet request={request()} answer={vi.fn()} /></StrictMode>);
    await settle();
    expect(cards()).toEqual(['JPEG≈ 48 KBSmall · photos']);
  });

  it('answers the chosen options on Save… and null on Escape, the backdrop and Close', async () => {
    const { answer, sheet } = open();
    fireEvent.click(screen.getByRole('button', { name: 'Save…' }));
    fireEvent.keyDown(sheet, { key: 'Escape' });
    fireEvent.pointerDown(sheet.parentElement!);
    fireEvent.pointerDown(sheet);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(answer.mock.calls).toEqual([[{ format: 'jpeg', quality: 90, lossless: false, compress: false }], [null], [null], [null]]);
  });

  it('shares under one label and answers a tile with its target', async () => {
    const { answer } = open({ targets: Promise.resolve(TARGETS.slice(0, 2)) });
    await settle();
    const share = screen.getByRole('region', { name: 'Share' });
    expect(within(share).getAllByRole('button').map((b) => b.textContent)).toEqual(['Copy', 'Mail']);
    expect(within(share).queryAllByRole('group', { name: /./ })).toEqual([]);
    expect(share.querySelector('img')?.getAttribute('src')).toBe('data:image/png;base64,AAAA');
    fireEvent.click(within(share).getByRole('button', { name: 'Mail' }));
    expect(answer.mock.calls).toEqual([[{ format: 'jpeg', quality: 90, lossless: false, compress: false, send: TARGETS[1] }]]);
  });

  it('shows the transparency warning and the page note, and opens the full layout on More formats…', async () => {
    open({ transparent: true, destination: { kind: 'pdfPage', page: 2, pageCount: 3 }, cropped: true });
    expect(screen.getByRole('alert').textContent).toBe('JPEG has no transparency: transparent areas become white.');
    expect(screen.getByText('Only page 2 of 3 is exported.')).toBeTruthy();
    expect(screen.getByText('800 × 600 px (crop applied)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'More formats…' }));
    expect(cards()).toHaveLength(7);
    expect(screen.getByRole('radio', { checked: true }).textContent).toMatch(/^JPEG/);
    expect(screen.getByRole('slider', { name: 'Quality' })).toBeTruthy();
  });
});

describe('the export sheet, full layout', () => {
  it('lists the picture and document cards, their estimates, and the chosen size in the footer', async () => {
    open({ advanced: true });
    expect(screen.getByRole('group', { name: 'Picture' }).querySelectorAll('[role="radio"]')).toHaveLength(6);
    expect(within(screen.getByRole('group', { name: 'Document' })).getByRole('radio').textContent).toBe('LorvaneEstimating…Editable annotations');
    expect(screen.getByText('800 × 600 px · Estimating…')).toBeTruthy();
    await settle();
    expect(cards()).toEqual([
      'PNG≈ 512 KBLossless · transparency', 'JPEG≈ 48 KBSmall · photos', 'WebP≈ 48 KBSmall · modern', 'TIFF≈ 48 KBLossless · archival',
      'BMP≈ 48 KBUncompressed', 'OpenRaster≈ 48 KBLayers', 'Lorvane≈ 2.4 MBEditable annotations',
    ]);
    expect(screen.getByText('800 × 600 px · ≈ 512 KB')).toBeTruthy();
    expect(screen.getByText('Annotations are flattened into the exported image.')).toBeTruthy();
    expect(document.activeElement?.textContent).toMatch(/^PNG/);
  });

  it('moves between cards with the arrow keys and sends the quality the slider set', async () => {
    const estimate = vi.fn(async () => 1000);
    const { answer } = open({ advanced: true, estimate });
    const group = screen.getByRole('radiogroup', { name: 'Format' });
    fireEvent.keyDown(group, { key: 'ArrowRight' });
    expect(document.activeElement?.textContent).toMatch(/^JPEG/);
    const slider = screen.getByRole('slider', { name: 'Quality' });
    fireEvent.change(slider, { target: { value: '37' } });
    expect(slider.getAttribute('aria-valuetext')).toBe('37 percent');
    expect(screen.getByRole('radio', { checked: true }).textContent).toBe('JPEGEstimating…Small · photos');
    await settle();
    expect(estimate.mock.calls.slice(0, 2)).toEqual([[{ format: 'jpeg', quality: 37 }], [{ format: 'png' }]]);
    expect(screen.getByRole('radio', { checked: true }).textContent).toBe('JPEG≈ 1 KBSmall · photos');
    fireEvent.keyDown(group, { key: 'ArrowRight' });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Lossless WebP' }));
    expect(screen.queryByRole('slider')).toBeNull();
    fireEvent.keyDown(group, { key: 'ArrowLeft' });
    fireEvent.keyDown(group, { key: 'ArrowUp' });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Compress (much smaller file)' }));
    expect(screen.getByText(/at most 256 colours/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Save…' }));
    expect(answer.mock.calls).toEqual([[{ format: 'png', quality: 37, lossless: true, compress: true }]]);
  });

  it('groups the send targets and disables social and cloud while an extra is chosen', async () => {
    const { answer } = open({ advanced: true, targets: Promise.resolve([...TARGETS, tile('system:Fax', 'system', 'Fax', { disabled: 'Busy' })]) });
    await settle();
    const send = screen.getByRole('region', { name: 'Send to' });
    expect(within(send).getAllByRole('group').map((g) => g.getAttribute('aria-label'))).toEqual(['Copy & system', 'Social networks', 'Cloud']);
    const reddit = within(send).getByRole('button', { name: /Reddit/ }) as HTMLButtonElement;
    expect([reddit.disabled, reddit.title]).toEqual([false, 'Copies the picture, then opens Reddit: paste it into your post']);
    expect(reddit.querySelector('span')?.getAttribute('style')).toBe('background: rgb(255, 69, 0);');
    const fax = within(send).getByRole('button', { name: /Fax/ }) as HTMLButtonElement;
    expect([fax.disabled, fax.title]).toEqual([true, 'Busy']);
    fireEvent.click(screen.getByRole('radio', { name: /Lorvane/ }));
    const blocked = ['Reddit', 'Dropbox'].map((name) => within(send).getByRole('button', { name: new RegExp(name) }) as HTMLButtonElement);
    expect(blocked.map((b) => [b.disabled, b.title])).toEqual([[true, 'Choose a picture format to use this'], [true, 'Choose a picture format to use this']]);
    expect(screen.getByText('Keeps the picture and every annotation editable.')).toBeTruthy();
    fireEvent.click(within(send).getByRole('button', { name: 'Copy' }));
    expect(answer.mock.calls).toEqual([[{ format: 'png', quality: 90, lossless: false, compress: false, extra: 'lorvane', send: TARGETS[0] }]]);
  });

  it('shows no send section when there is nowhere to send, and survives a failed gathering', async () => {
    open({ advanced: true, targets: Promise.reject(new Error('no')) });
    await settle();
    expect(screen.queryByRole('region')).toBeNull();
  });

  it('keeps a failed estimate as unknown, without asking again', async () => {
    const estimate = vi.fn(async (o: { format: string }) => {
      if (o.format === 'png') throw new Error('encoder');
      return 1000;
    });
    open({ advanced: true, extras: [], estimate });
    await settle();
    expect(screen.getByText('800 × 600 px')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('radiogroup'), { key: 'ArrowRight' });
    fireEvent.keyDown(screen.getByRole('radiogroup'), { key: 'ArrowLeft' });
    await settle();
    expect(estimate).toHaveBeenCalledTimes(6);
    expect(cards()[0]).toBe('PNGLossless · transparency');
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_STYLE } from '../editor/style';
import { Stickers } from './Stickers';
import type { ToolHost } from './toolHost';

beforeEach(() => window.localStorage.clear());
afterEach(cleanup);

function host(over: Partial<ToolHost> = {}): ToolHost {
  return {
    picture: true, tool: 'select', setTool: vi.fn(), style: DEFAULT_STYLE, setStyle: vi.fn(), stampItem: null, armStamp: vi.fn(),
    place: vi.fn(), pictureAt: (x, y) => (x >= 100 ? { x: x - 100, y } : null), pickFromImage: vi.fn(), ...over,
  };
}

async function show(h: ToolHost, native = false) {
  render(<Stickers host={h} emojiPicture={async () => (native ? 'data:image/png;base64,AA==' : null)} hints ghostSize={40} />);
  await act(async () => undefined);
}

const pointer = (kind: string, target: EventTarget, x: number, y: number) =>
  act(() => void target.dispatchEvent(new MouseEvent(kind, { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0 })));

describe('stickers', () => {
  it('finds the hearts and the heart-eyes face; Escape clears a search and goes no further', async () => {
    await show(host());
    const field = screen.getByRole('searchbox', { name: 'Search emoji' });
    fireEvent.change(field, { target: { value: 'heart' } });
    const names = screen.getAllByRole('button').filter((b) => b.className === 'lv-emoji').map((b) => b.getAttribute('aria-label'));
    expect(names).toEqual(['smiling face with heart-eyes', 'red heart', 'orange heart', 'yellow heart', 'green heart', 'blue heart',
      'purple heart', 'black heart', 'broken heart']);
    const outside = vi.fn();
    window.addEventListener('keydown', outside);
    fireEvent.keyDown(field, { key: 'Escape' });
    expect((field as HTMLInputElement).value).toBe('');
    expect(outside).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(outside).toHaveBeenCalledTimes(1);
    window.removeEventListener('keydown', outside);
    fireEvent.change(field, { target: { value: 'qqq' } });
    expect(screen.getByText('No emoji match “qqq”.')).toBeTruthy();
  });

  it('shows the system emoji when it draws the first one in colour, else the drawings', async () => {
    await show(host(), true);
    expect(screen.getByRole('button', { name: 'grinning face' }).textContent).toBe('😀');
    cleanup();
    await show(host(), false);
    const drawing = screen.getByRole('button', { name: 'grinning face' }).querySelector('img')!;
    expect(drawing.getAttribute('src')).toMatch(/^data:image\/svg\+xml|1f600\.svg/);
  });

  it('arms an emoji moved 4 px, remembers it, and places one dragged 6 px onto the picture at size m', async () => {
    const h = host();
    await show(h);
    const smile = screen.getByRole('button', { name: 'grinning face' });
    pointer('pointerdown', smile, 150, 10);
    pointer('pointermove', window, 154, 10);
    pointer('pointerup', window, 154, 10);
    expect(h.armStamp).toHaveBeenCalledWith({ type: 'emoji', glyph: '1f600' });
    expect(h.place).not.toHaveBeenCalled();
    expect(screen.getByRole('region', { name: 'Recent' })).toBeTruthy();

    const wink = screen.getByRole('button', { name: 'winking face' });
    pointer('pointerdown', wink, 150, 10);
    pointer('pointermove', window, 156, 10);
    expect(document.querySelector('.lv-sticker-ghost')!.textContent).toBe('😉');
    pointer('pointerup', window, 156, 10);
    expect(h.place).toHaveBeenCalledWith({ type: 'emoji', glyph: '1f609' }, { x: 56, y: 10 }, 'm');
    expect(h.armStamp).toHaveBeenCalledTimes(1);
    expect(JSON.parse(window.localStorage.getItem('tavrik.recentEmoji')!)).toEqual(['1f609', '1f600']);
  });

  it('drops through the host of the latest render when the window changed it during the drag', async () => {
    const first = host();
    const { rerender } = render(<Stickers host={first} emojiPicture={async () => null} hints ghostSize={40} />);
    await act(async () => undefined);
    pointer('pointerdown', screen.getByRole('button', { name: 'grinning face' }), 150, 10);
    pointer('pointermove', window, 170, 10);
    // The stage moved while the sticker was carried: the picture now starts 50 px further right.
    const moved = host({ pictureAt: (x, y) => (x >= 150 ? { x: x - 150, y } : null) });
    rerender(<Stickers host={moved} emojiPicture={async () => null} hints ghostSize={40} />);
    pointer('pointerup', window, 170, 10);
    expect(first.place).not.toHaveBeenCalled();
    expect(moved.place).toHaveBeenCalledWith({ type: 'emoji', glyph: '1f600' }, { x: 20, y: 10 }, 'm');
  });

  it('cancels a drag on Escape and places nothing off the picture', async () => {
    const h = host();
    await show(h);
    const approved = screen.getByTitle('Approved stamp (double-click it on the image to change its text)');
    pointer('pointerdown', approved, 150, 10);
    pointer('pointermove', window, 180, 40);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('.lv-sticker-ghost')).toBeNull();
    pointer('pointerup', window, 180, 40);
    pointer('pointerdown', approved, 150, 10);
    pointer('pointermove', window, 20, 40);
    pointer('pointerup', window, 20, 40);
    expect(h.place).not.toHaveBeenCalled();
    expect(h.armStamp).not.toHaveBeenCalled();
  });

  it('arms from the keyboard, chooses the marker for step numbers, and is off without a picture', async () => {
    const h = host();
    await show(h);
    fireEvent.click(screen.getByTitle('Love stamp (double-click it on the image to change its text)'), { detail: 0 });
    expect(h.armStamp).toHaveBeenCalledWith({ type: 'stamp', stamp: 'love' });
    fireEvent.click(screen.getByTitle('Step numbers: click the image to place 1, 2, 3… (Esc stops)'));
    expect(h.setTool).toHaveBeenCalledWith('marker');
    cleanup();
    await show(host({ picture: false }));
    expect(screen.getAllByRole('button').filter((b) => !(b as HTMLButtonElement).disabled && b.getAttribute('role') !== 'tab')).toEqual([]);
  });
});

import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { StatusBar, type StatusBarProps } from './StatusBar';

afterEach(cleanup);

const bar = (over: Partial<StatusBarProps> = {}): StatusBarProps => ({
  zoom: 62, fileName: 'tokyo.jpg', edited: false, crop: null, dimensions: { width: 4000, height: 3000 }, hasListing: true, filmstripShown: true,
  drag: { label: 'PNG', canDrag: true, onDrag: vi.fn(), onExport: vi.fn() },
  onZoom: vi.fn(), onToggleFilmstrip: vi.fn(), onShortcuts: vi.fn(), onClearCrop: vi.fn(), ...over,
});

it('shows the zoom, the name and the size, and zooms to the choice of its menu', () => {
  const props = bar();
  render(<StatusBar {...props} />);
  const zoom = screen.getByRole('button', { name: 'Zoom' });
  expect(zoom.textContent).toBe('62%');
  expect(screen.getByText('tokyo.jpg')).toBeTruthy();
  expect(screen.getByText('4000 × 3000')).toBeTruthy();
  fireEvent.click(zoom);
  const menu = screen.getByRole('menu', { name: 'Zoom' });
  expect(screen.getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Fit', '50%', '100%', '200%', '400%']);
  expect(document.activeElement?.textContent).toBe('Fit');
  fireEvent.click(screen.getByRole('menuitem', { name: '200%' }));
  expect(props.onZoom).toHaveBeenCalledExactlyOnceWith(200);
  expect(screen.queryByRole('menu')).toBeNull();

  fireEvent.click(zoom);
  fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
  expect(screen.queryByRole('menu')).toBeNull();
  expect(document.activeElement).toBe(zoom);
  fireEvent.click(zoom);
  fireEvent.pointerDown(document.body);
  expect(screen.queryByRole('menu')).toBeNull();
  expect(menu.isConnected).toBe(false);
});

it('shows a dash and no menu without a document', () => {
  render(<StatusBar {...bar({ zoom: null, fileName: null, dimensions: null, hasListing: false })} />);
  const zoom = screen.getByRole('button', { name: 'Zoom' });
  expect(zoom.textContent).toBe('—');
  fireEvent.click(zoom);
  expect(screen.queryByRole('menu')).toBeNull();
});

it.each([
  [true, true, false, 'true'],
  [true, false, false, 'false'],
  [false, true, true, 'false'],
])('with a listing %s and the strip shown %s, the filmstrip toggle is disabled %s and pressed %s',
  (hasListing, filmstripShown, disabled, pressed) => {
    const props = bar({ hasListing, filmstripShown });
    render(<StatusBar {...props} />);
    const toggle = screen.getByRole('button', { name: 'Toggle filmstrip' }) as HTMLButtonElement;
    expect([toggle.disabled, toggle.getAttribute('aria-pressed'), toggle.title]).toEqual([disabled, pressed, 'Filmstrip']);
    fireEvent.click(toggle);
    expect(props.onToggleFilmstrip).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });

it('carries the drag tab between the size and the filmstrip toggle', () => {
  const props = bar();
  render(<StatusBar {...props} />);
  const tab = screen.getByRole('button', { name: 'Drag the image out as PNG, or click to export' });
  expect(tab.previousElementSibling?.textContent).toBe('4000 × 3000');
  fireEvent.click(tab);
  expect(props.drag.onExport).toHaveBeenCalledOnce();
});

it('opens the keyboard shortcuts from its last button, with or without a picture', () => {
  const props = bar({ zoom: null, fileName: null, dimensions: null, hasListing: false });
  render(<StatusBar {...props} />);
  const button = screen.getByRole('button', { name: 'Keyboard shortcuts' }) as HTMLButtonElement;
  expect(button.disabled).toBe(false);
  fireEvent.click(button);
  expect(props.onShortcuts).toHaveBeenCalledOnce();
});

it.each([
  [{ edited: false, crop: null }, [], null],
  [{ edited: true, crop: { width: 1599.6, height: 899.5 } }, ['Image edited'], 'Crop 1600×900'],
])('marks an edited picture and offers to clear the crop (%o)', (over, marks, chip) => {
  const props = bar(over);
  render(<StatusBar {...props} />);
  expect(screen.queryAllByRole('img').map((m) => m.getAttribute('aria-label'))).toEqual(marks);
  const clear = screen.queryByRole('button', { name: 'Clear crop' });
  expect(clear?.parentElement?.textContent?.replace('✕', '') ?? null).toBe(chip);
  if (clear) {
    fireEvent.click(clear);
    expect(props.onClearCrop).toHaveBeenCalledOnce();
  }
});

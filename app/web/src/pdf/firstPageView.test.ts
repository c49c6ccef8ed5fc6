import { describe, expect, it, vi } from 'vitest';
import { FirstPageView } from './firstPageView';

const canvas = () => ({ width: 1700, height: 2400 }) as HTMLCanvasElement;
const SIZE = { width: 1700.4, height: 2399.6 };

describe('the first page shown before its picture', () => {
  it('stays until the viewer completes a picture after the page\'s picture was listed, then gives its memory back', () => {
    const view = new FirstPageView();
    const changes = vi.fn();
    view.subscribe(changes);
    const drawn = canvas();
    view.show(drawn, SIZE);
    expect(view.shown).toEqual({ canvas: drawn, ...SIZE });
    // The picture shown before the PDF completing its tiles is not the page.
    view.pictureComplete();
    expect(view.shown).not.toBeNull();
    view.pictureListed();
    view.openEnded();
    expect(view.shown).not.toBeNull();
    view.pictureComplete();
    expect(view.shown).toBeNull();
    expect(drawn.width).toBe(0);
    expect(changes).toHaveBeenCalledTimes(2);
  });

  it('goes at once when the open ends before the page\'s picture was listed', () => {
    const view = new FirstPageView();
    const drawn = canvas();
    view.show(drawn, SIZE);
    view.openEnded();
    expect(view.shown).toBeNull();
    expect(drawn.height).toBe(0);
  });

  it('gives way to the next PDF\'s first page, whose picture is then awaited anew', () => {
    const view = new FirstPageView();
    const first = canvas();
    view.show(first, SIZE);
    view.pictureListed();
    const second = canvas();
    view.show(second, SIZE);
    expect(first.width).toBe(0);
    view.pictureComplete();
    expect(view.shown?.canvas).toBe(second);
  });
});

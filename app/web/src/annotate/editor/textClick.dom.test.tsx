// The text tool over the picture viewer, as the window mounts them: one click opens the text field
// where the click was, and what is typed there becomes the text.

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Backend } from '../../backend/client';
import { WindowController, type WindowCalls } from '../../main/windowController';
import { Viewer } from '../../viewer/Viewer';
import { canvasBindings, EditorLayer } from './EditorLayer';
import { useAnnotator, type WindowEditor } from './useAnnotator';

// jsdom lays nothing out: the stage is 800 x 600 at the page's top left, and the 1600 x 1200 picture
// fits it at half its size, so a screen point is half the picture point.
const STAGE = { width: 800, height: 600 };
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
    { x: 0, y: 0, left: 0, top: 0, ...STAGE, right: STAGE.width, bottom: STAGE.height, toJSON: () => ({}) });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function showPicture() {
  const quiet = new Proxy({}, { get: () => async () => undefined });
  const controller = new WindowController(quiet as WindowCalls);
  controller.workspace.show({ docId: 1, path: '/p/1.png', fileName: '1.png', width: 1600, height: 1200, tileSize: 512,
    levels: [{ width: 1600, height: 1200, cols: 4, rows: 3 }] });
  let editor!: WindowEditor;
  function Stage() {
    editor = useAnnotator(controller, quiet as Backend);
    return (
      <Viewer doc={controller.workspace.current} backend={{ fetchTile: async () => new Uint8Array(0) }} {...canvasBindings(editor)}>
        {(view, viewport, layer) => <EditorLayer editor={editor} view={view} viewport={viewport} layer={layer} />}
      </Viewer>
    );
  }
  const { container } = render(<Stage />);
  return { stage: container.querySelector('.lv-viewer') as HTMLElement, get annotator() { return editor.annotator; } };
}

const press = (type: string, x: number, y: number) =>
  new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, pointerId: 1, pointerType: 'mouse', button: 0 });

it('opens the text field at a single click and takes the typed text there', async () => {
  const shown = showPicture();
  act(() => shown.annotator.setTool('text'));
  // The viewer has drawn its first frame once the layer is in the page.
  await waitFor(() => expect(shown.stage.querySelector('.crop-clip')!.children.length).toBeGreaterThan(0));
  act(() => {
    shown.stage.dispatchEvent(press('pointerdown', 300, 200));
    shown.stage.dispatchEvent(press('pointerup', 300, 200));
  });
  const field = screen.getByRole('textbox', { name: 'Annotation text' }) as HTMLTextAreaElement;
  expect(document.activeElement).toBe(field);
  // The field's left edge is at the click; it lies inside the stage, not beside it.
  expect(field.style.left).toBe('300px');
  expect(field.closest('.lv-viewer')).toBe(shown.stage);
  fireEvent.change(field, { target: { value: 'Note' } });
  fireEvent.keyDown(field, { key: 'Enter' });
  expect(shown.annotator.annotations).toMatchObject([{ kind: 'text', content: 'Note', position: { x: 600 } }]);
});

// The shown page's links: the one under the pointer is tinted and named in a tip, and a single click on
// it opens it once no second click has come within 250 ms. Only with the select tool and no text field open.

import { useEffect, useRef, useState } from 'react';
import type { Annotator } from '../annotate/editor/annotator';
import { topmostHit } from '../annotate/geometry/hit';
import { estimateMeasure } from '../annotate/geometry/types';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import { toScreen, type View, type Viewport } from '../viewer/viewMath';
import { pageLinks } from './lineEditing';
import type { LinkEditorState } from './linkEditorState';
import { mergedLinks } from './linkNotes';
import { linkAt, linkLabel, openLink, type LinkOpener } from './linkOpening';
import type { PdfLinkBox } from './pageLinks';

const CONTROLS = 'input, textarea, button, select, [role=menu], [role=dialog], .lv-pdf-link-editor, .lv-pdf-find';
const CLICK_WAIT_MS = 250;
const TIP_WIDTH = 320;

export function PdfLinkLayer({ doc, index, scale, view, viewport, annotator, state, opener }: {
  doc: PDFDocumentProxy; index: number; scale: number; view: View; viewport: Viewport;
  annotator: Pick<Annotator, 'annotations' | 'tool' | 'editor'>; state: LinkEditorState; opener: LinkOpener;
}) {
  const host = useRef<HTMLDivElement>(null);
  const [own, setOwn] = useState<PdfLinkBox[]>([]);
  const [hovered, setHovered] = useState<PdfLinkBox | null>(null);
  const live = annotator.tool === 'select' && !annotator.editor;
  const links = mergedLinks(own, annotator.annotations);
  const latest = useRef({ links, view, viewport, hovered, annotations: annotator.annotations, opener });
  latest.current = { links, view, viewport, hovered, annotations: annotator.annotations, opener };

  useEffect(() => {
    let current = true;
    setOwn([]);
    pageLinks(doc, index, scale).then((read) => current && setOwn(read), () => console.warn('PDF links could not be read'));
    return () => { current = false; };
  }, [doc, index, scale]);

  useEffect(() => {
    const hover = (link: PdfLinkBox | null) => {
      state.hovered = link;
      setHovered(link);
    };
    if (!live) {
      hover(null);
      return;
    }
    let pressed: { x: number; y: number } | null = null;
    let pending: ReturnType<typeof setTimeout> | undefined;
    const move = (e: PointerEvent) => {
      const frame = host.current?.getBoundingClientRect();
      const { links: list, view: v, viewport: port, annotations } = latest.current;
      const outside = !frame || e.clientX < frame.left || e.clientX > frame.right || e.clientY < frame.top || e.clientY > frame.bottom;
      if (outside || e.buttons !== 0 || (e.target instanceof Element && e.target.closest(CONTROLS))) return hover(null);
      const p = { x: (e.clientX - frame.left - port.width / 2) / v.scale + v.cx, y: (e.clientY - frame.top - port.height / 2) / v.scale + v.cy };
      // An annotation over the link is the pointer's first.
      hover(topmostHit(annotations, p, 4 / v.scale, estimateMeasure) ? null : linkAt(list, p));
    };
    const down = (e: PointerEvent) => { pressed = { x: e.clientX, y: e.clientY }; };
    const click = (e: MouseEvent) => {
      const link = latest.current.hovered;
      const selected = !(window.getSelection()?.isCollapsed ?? true);
      if (!link || e.button !== 0 || e.detail > 1 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey || selected) return;
      if (!pressed || Math.hypot(e.clientX - pressed.x, e.clientY - pressed.y) >= 4) return;
      clearTimeout(pending);
      pending = setTimeout(() => openLink(link, latest.current.opener), CLICK_WAIT_MS);
    };
    const twice = () => clearTimeout(pending);
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerdown', down, true);
    document.addEventListener('click', click);
    document.addEventListener('dblclick', twice, true);
    return () => {
      clearTimeout(pending);
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerdown', down, true);
      document.removeEventListener('click', click);
      document.removeEventListener('dblclick', twice, true);
      hover(null);
    };
  }, [live, state]);

  const shown = hovered && links.find((l) => l.x === hovered.x && l.y === hovered.y && l.w === hovered.w && l.h === hovered.h) ? hovered : null;
  const a = shown ? toScreen(view, viewport, { x: shown.x, y: shown.y }) : null;
  return (
    // Inline: the viewer's stage lets its direct children take the pointer, and this one must not.
    <div ref={host} className="lv-pdf-links" aria-hidden={!shown} style={{ pointerEvents: 'none' }}>
      {shown && a && (
        <>
          <div className="lv-pdf-link-hover" style={{ left: a.x, top: a.y, width: shown.w * view.scale, height: shown.h * view.scale }} />
          <div className="lv-pdf-link-tip" style={{ left: Math.max(8, Math.min(a.x, viewport.width - TIP_WIDTH)), top: a.y + shown.h * view.scale + 6, maxWidth: TIP_WIDTH }}>
            {linkLabel(shown)}
          </div>
        </>
      )}
    </div>
  );
}

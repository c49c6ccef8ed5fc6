// The page's selectable text over its picture, laid out at the page scale and moved with the view;
// copying a selection in it gives the text as the page reads.

import { useEffect, useRef } from 'react';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { View, Viewport } from '../viewer/viewMath';
import { copiedText } from './copiedText';
import { selectedParts, selectionInLayer } from './selectionText';
import { layoutPdfText } from './textLayer';
import { editLineAtPoint, type LineEditing } from './lineEditing';
import { FindHighlights } from './FindHighlights';
import { SelectionBar, type SelectionActions } from './SelectionBar';
import type { PdfFind } from './pdfFind';
import './pdf.css';

export function PdfTextLayer({ doc, index, scale, view, viewport, active, find, reveal, selectionActions, lines }: {
  doc: PDFDocumentProxy; index: number; scale: number; view: View; viewport: Viewport; active: boolean;
  find: PdfFind; reveal: (box: { x: number; y: number; width: number; height: number }) => void;
  selectionActions: SelectionActions;
  // Retyping lines: `clicks` while the text tool is on (a click on text opens its line), double-clicks
  // with the select tool.
  lines?: { editing: LineEditing; clicks: boolean; doubleClicks: boolean };
}) {
  const layer = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = layer.current;
    if (!element) return;
    const layout = layoutPdfText(doc, index, scale, element);
    layout.done.catch((caught: unknown) => console.warn('PDF text layer failed', caught));
    return layout.cancel;
  }, [doc, index, scale]);

  useEffect(() => {
    const copy = (event: ClipboardEvent) => {
      const selection = window.getSelection();
      const within = selectionInLayer(selection);
      if (!selection || !within || within !== layer.current) return;
      event.preventDefault();
      event.clipboardData?.setData('text/plain', copiedText(selectedParts(selection, within)));
    };
    document.addEventListener('copy', copy);
    return () => document.removeEventListener('copy', copy);
  }, []);

  const transform = `translate(${viewport.width / 2 - view.cx * view.scale}px, ${viewport.height / 2 - view.cy * view.scale}px) scale(${view.scale})`;
  return (
    <>
      <FindHighlights find={find} page={index} layer={layer} view={view} transform={transform} reveal={reveal} />
      <div ref={layer} className={`pdf-text-layer${active ? ' active' : ''}${lines?.clicks ? ' edit' : ''}`} style={{ transform }}
        // The press on a line is the line's, so the text tool starts no new text there.
        onPointerDown={(e) => { if (lines?.clicks && e.target !== layer.current) e.stopPropagation(); }}
        onClick={(e) => { if (lines?.clicks && layer.current) editLineAtPoint(lines.editing, layer.current, e.target, e.clientX, e.clientY, false); }}
        onDoubleClick={(e) => {
          // The two presses may have landed on different elements (the selection's end cover rises under
          // the pointer while it is down), so the event can come from the layer itself: the point decides.
          // Over text the double-click is the line's; elsewhere it is the viewer's zoom.
          if (lines?.doubleClicks && layer.current && editLineAtPoint(lines.editing, layer.current, e.target, e.clientX, e.clientY, true)) e.stopPropagation();
        }} />
      <SelectionBar layer={layer} active={active} view={view} viewport={viewport} actions={selectionActions} />
    </>
  );
}

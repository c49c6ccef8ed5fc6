// The link editor: one field for an address, a mail address or a page number, read when saved.

import { useLayoutEffect, useRef, useState } from 'react';
import type { Annotator } from '../annotate/editor/annotator';
import { t } from '../i18n';
import { toScreen, type View, type Viewport } from '../viewer/viewMath';
import { readLinkInput } from './linkInput';
import { withChangedLink, withNewLink, withoutLink } from './linkNotes';
import type { LinkEditorRequest, LinkEditorState } from './linkEditorState';

const WIDTH = 320;
const GAP = 8;
// Room the dialog takes below its box before it goes above instead.
const HEIGHT = 132;

export function LinkEditor({ state, request, annotator, view, viewport }: {
  state: LinkEditorState; request: LinkEditorRequest; annotator: Pick<Annotator, 'changeLinks'>; view: View; viewport: Viewport;
}) {
  const { link } = request;
  const [text, setText] = useState(link ? (link.url ?? String((link.page ?? 0) + 1)) : '');
  const [invalid, setInvalid] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const dialog = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  // A press anywhere else cancels.
  useLayoutEffect(() => {
    const away = (e: PointerEvent) => {
      if (!dialog.current?.contains(e.target as Node)) state.close();
    };
    document.addEventListener('pointerdown', away, true);
    return () => document.removeEventListener('pointerdown', away, true);
  }, [state]);

  const save = () => {
    const target = readLinkInput(text, request.pageCount);
    if (target === null) {
      setInvalid(true);
      return;
    }
    annotator.changeLinks((list) => (link ? withChangedLink(list, link, target) : withNewLink(list, request.boxes, target)));
    if (!link) window.getSelection()?.removeAllRanges();
    state.close();
  };
  const remove = () => {
    if (link) annotator.changeLinks((list) => withoutLink(list, link));
    state.close();
  };

  const last = request.boxes[request.boxes.length - 1];
  const topLeft = toScreen(view, viewport, { x: last.x, y: last.y });
  const bottom = toScreen(view, viewport, { x: last.x, y: last.y + last.height }).y;
  const below = bottom + GAP;
  const top = below + HEIGHT > viewport.height ? Math.max(GAP, topLeft.y - GAP - HEIGHT) : below;
  const left = Math.max(GAP, Math.min(topLeft.x, viewport.width - WIDTH - GAP));
  const stop = (e: { stopPropagation: () => void }) => e.stopPropagation();
  return (
    <div ref={dialog} role="dialog" aria-label={t('Address or page number')} className="lv-pdf-link-editor" style={{ left, top, width: WIDTH }}
      onPointerDown={stop} onDoubleClick={stop} onContextMenu={stop}>
      <input ref={field} value={text} placeholder={t('Address or page number')} aria-label={t('Address or page number')} aria-invalid={invalid}
        spellCheck={false} autoComplete="off"
        onChange={(e) => { setText(e.target.value); setInvalid(false); }}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === 'Enter') {
            e.preventDefault();
            save();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            state.close();
          }
        }} />
      <p className="lv-pdf-link-error" role="alert">{invalid ? t('Enter a web address, a mail address or a page number') : ''}</p>
      <div className="lv-pdf-link-buttons">
        {link && <button type="button" className="danger" onClick={remove}>{t('Remove link')}</button>}
        <button type="button" onClick={() => state.close()}>{t('Cancel')} <kbd>esc</kbd></button>
        <button type="button" className="primary" onClick={save}>{t('Save')} <kbd>↩</kbd></button>
      </div>
    </div>
  );
}

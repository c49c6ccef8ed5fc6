// The window's crop tool as React sees it: made once over the window's editor, redrawing its views
// when it changes, back to a free ratio outside advanced mode, and taking Enter, Escape and Shift while
// it has a draft open.

import { useEffect, useReducer, useState } from 'react';
import { isTextField } from '../viewer/textField';
import { CropTool, type CropHost, type CropServices } from './cropTool';
import { FREE } from './ratio';

const ELSEWHERE = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

const belongsElsewhere = (target: EventTarget | null) =>
  isTextField(target) || (target instanceof Element && target.closest(ELSEWHERE) !== null);

export function useCropTool(host: CropHost, services: CropServices, advanced: boolean): CropTool {
  const [tool] = useState(() => new CropTool(host, services));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => tool.subscribe(redraw), [tool]);

  useEffect(() => {
    if (!advanced) tool.setRatio(FREE);
  }, [tool, advanced]);

  // Before the editor's own keys (capture phase): the first Escape ends a running drag only, the next
  // leaves the tool, wherever in the bar the focus is; Enter applies unless a button or field takes it.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Shift') tool.shiftChanged(e.type === 'keydown');
      if (e.type !== 'keydown' || !tool.draft || e.defaultPrevented || e.metaKey || e.ctrlKey || e.altKey || belongsElsewhere(e.target)) return;
      if (e.key === 'Escape') {
        if (!tool.cancelDrag()) tool.cancel();
      } else if (e.key === 'Enter' && !e.shiftKey && !(e.target instanceof HTMLButtonElement)) {
        tool.apply();
      } else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
    };
  }, [tool]);

  return tool;
}

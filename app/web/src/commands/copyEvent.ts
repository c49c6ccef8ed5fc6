// The page's copy event (the system's Edit menu, a shortcut no key handler took) copies from the
// picture only when nothing else on the page has a claim on it: a modal sheet, a text field, or text
// the user selected keep the system's own copy.

import { takesTyping } from './menuRouting';

export function copyEventIsOurs(page: Document): boolean {
  if (page.querySelector('[aria-modal="true"]') !== null) return false;
  if (takesTyping(page.activeElement)) return false;
  return (page.getSelection()?.toString() ?? '') === '';
}

export function listenForCopy(page: Document, copy: () => void): () => void {
  const onCopy = (e: ClipboardEvent) => {
    if (!copyEventIsOurs(page)) return;
    e.preventDefault();
    copy();
  };
  page.addEventListener('copy', onCopy);
  return () => page.removeEventListener('copy', onCopy);
}

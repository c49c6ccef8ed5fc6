// Save… of a prompt that would otherwise lose the work. A text still being typed is part of that work:
// its field commits when it loses focus, and the commit is given a moment to land before the save reads it.

import { save } from '../documents/saveDispatch';
import type { DocumentFlows } from '../documents/documentFlows';

export const COMMIT_SETTLE_MS = 40;

export async function saveBeforeLeaving(flows: DocumentFlows): Promise<void> {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  await flows.wait(COMMIT_SETTLE_MS);
  await save(flows);
}

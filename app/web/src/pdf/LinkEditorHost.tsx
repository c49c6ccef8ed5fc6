// The window's link editor where the shown page has it open; it closes when the page or the tool changes.

import { useEffect, useSyncExternalStore } from 'react';
import type { Annotator } from '../annotate/editor/annotator';
import type { View, Viewport } from '../viewer/viewMath';
import { LinkEditor } from './LinkEditor';
import type { LinkEditorState } from './linkEditorState';

export function LinkEditorHost({ state, picture, annotator, view, viewport }: {
  state: LinkEditorState; picture: string | null; annotator: Pick<Annotator, 'changeLinks' | 'tool'>; view: View; viewport: Viewport;
}) {
  const request = useSyncExternalStore((listener) => state.subscribe(listener), () => state.current);
  const { tool } = annotator;
  useEffect(() => () => state.close(), [state, picture, tool]);
  if (!request || request.picture !== picture) return null;
  return <LinkEditor key={JSON.stringify(request.boxes)} state={state} request={request} annotator={annotator} view={view} viewport={viewport} />;
}

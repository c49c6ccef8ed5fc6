// Which window offers the sessions earlier runs left behind: only "main", so that a second window never
// offers the same work twice. In a plain browser that is the page no other page opened.

import { insideShell, pageApi, windowLabel } from '../shell/pageApi';

export const offersSessions = (): boolean =>
  insideShell() ? windowLabel(pageApi(), window.location.search) === 'main' : window.opener === null;

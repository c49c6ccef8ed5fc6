// Links on the shown page as the user meets them: the one under the pointer, what its tip reads, and
// what opening it does.

import type { Point } from '../annotate/geometry/types';
import { t } from '../i18n';
import { checkedAddress } from './linkInput';
import type { PdfLinkBox } from './pageLinks';

// The smallest link holding the point: nested links are reached by their inner box.
export function linkAt(links: readonly PdfLinkBox[], p: Point): PdfLinkBox | null {
  let found: PdfLinkBox | null = null;
  for (const link of links) {
    if (p.x < link.x || p.x > link.x + link.w || p.y < link.y || p.y > link.y + link.h) continue;
    if (!found || link.w * link.h < found.w * found.h) found = link;
  }
  return found;
}

const TIP_LENGTH = 80;

export function linkLabel(link: PdfLinkBox): string {
  if (link.url === undefined) return t('Page {n}', { n: (link.page ?? 0) + 1 });
  const url = link.url;
  return url.length <= TIP_LENGTH ? url : `${url.slice(0, 48)}…${url.slice(-31)}`;
}

export interface LinkOpener {
  goToPage: (page: number) => void;
  openUrl: (url: string) => Promise<unknown>;
  notify: (category: string, text: string, detail?: string) => void;
  reportError: (caught: unknown) => void;
}

export function openLink(link: PdfLinkBox, opener: LinkOpener): void {
  if (link.url === undefined) {
    if (link.page !== undefined) opener.goToPage(link.page);
    return;
  }
  const url = checkedAddress(link.url);
  if (url === null) opener.notify('pdf', t('This link cannot be opened'), link.url);
  else opener.openUrl(url).catch(opener.reportError);
}

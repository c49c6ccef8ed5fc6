// The strips of a PDF opened from a folder. Closed, the folder's strip leads with a chip that opens
// the PDF's pages; open, the numbered page strip stands over it, led by the PDF's thumbnail and the
// way back to the folder.

import type { ReactNode } from 'react';
import { t } from '../i18n';
import { PdfThumbnail } from './PdfThumbnail';
import { hasPageStrip, type PdfInFolder } from './pdfInFolder';
import type { PdfThumbnails } from './pdfThumbnails';
import './thumbnails.css';

const folderName = (folder: string) => folder.replace(/[\\/]+$/, '').split(/[\\/]/).pop() || t('Folder');

export function PdfPageStrip({ context, pdfThumbs, onClose, children }: {
  context: PdfInFolder; pdfThumbs: PdfThumbnails; onClose: () => void; children: ReactNode;
}) {
  if (!hasPageStrip(context) || !context.stripOpen) return null;
  const { listing, index } = context.parent;
  const entry = index === null ? null : listing?.entries[index] ?? null;
  const name = folderName(listing?.folder ?? '');
  const back = t('Back to the folder (↓)');
  return (
    <div className="lv-pdfstrip-row">
      <button className="lv-pdfstrip-chip" aria-label={back} title={`${name} — ${back}`} onClick={onClose}>
        {entry && <span className="lv-pdfstrip-thumb"><PdfThumbnail entry={entry} loader={pdfThumbs} badgeClass="lv-filmbadge" /></span>}
        <span>▾ {name}</span>
      </button>
      {children}
    </div>
  );
}

export function PdfFolderStrip({ context, onOpen, children }: { context: PdfInFolder; onOpen: () => void; children: ReactNode }) {
  const closed = hasPageStrip(context) && !context.stripOpen;
  const show = t('Show the PDF pages (↑)');
  return (
    <div className="lv-pdfstrip-row">
      {closed && (
        <button className="lv-pdfstrip-chip" aria-label={show} title={show} onClick={onOpen}>
          {t('{n} pages', { n: context.pages })} ▴
        </button>
      )}
      {children}
    </div>
  );
}

// A PDF entry's picture in the filmstrip and the grid: blank until its first page is drawn, with the
// PDF badge and, for more than one page, the page count.

import { useEffect, useState } from 'react';
import type { FolderEntry } from '../main/listing';
import { thumbnailKey, type PdfThumb, type PdfThumbnails } from './pdfThumbnails';
import './thumbnails.css';

export const pdfBadge = (thumb: PdfThumb | null): string => (thumb && thumb.pages > 1 ? `PDF · ${thumb.pages}` : 'PDF');

export function PdfThumbnail({ entry, loader, badgeClass }: { entry: FolderEntry; loader: PdfThumbnails; badgeClass: string }) {
  const [thumb, setThumb] = useState<PdfThumb | null>(() => loader.peek(entry));
  const key = thumbnailKey(entry);
  useEffect(() => {
    setThumb(loader.peek(entry));
    return loader.subscribe(entry, setThumb);
    // The key names everything about the entry that the picture depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loader, key]);
  return (
    <>
      {thumb?.url ? <img src={thumb.url} alt="" decoding="async" draggable={false} /> : <span className="lv-pdfthumb-blank" />}
      <span className={badgeClass}>{pdfBadge(thumb)}</span>
    </>
  );
}

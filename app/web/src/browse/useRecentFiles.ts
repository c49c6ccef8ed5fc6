// The recent files the start screen offers, read from the core and read again whenever any window
// changes them. Stands until the capture layer's store of recent files hands the list down instead.

import { useEffect, useState } from 'react';
import type { Backend } from '../backend/client';

// Pictures the PDF editor rendered into its page folder are the PDF's, not files of the user's.
const PDF_PAGE_PICTURE = /[\\/]lorvane-pdf[\\/][^\\/]+[\\/][^\\/]* p\d{4,}\.png$/i;

// An answer that is not a list offers nothing.
export function offeredRecent(records: unknown): string[] {
  if (!Array.isArray(records)) return [];
  return records.flatMap((record: unknown) => {
    const { path, exists } = (record ?? {}) as { path?: unknown; exists?: unknown };
    return typeof path === 'string' && exists !== false && !PDF_PAGE_PICTURE.test(path) ? [path] : [];
  });
}

export function useRecentFiles(backend: Pick<Backend, 'recentList' | 'onRecentsChanged'>): string[] {
  const [recent, setRecent] = useState<string[]>([]);
  useEffect(() => {
    let live = true;
    let stop: (() => void) | undefined;
    const read = () => void backend.recentList().then((records) => live && setRecent(offeredRecent(records)), () => undefined);
    read();
    backend.onRecentsChanged(read).then((s) => (live ? (stop = s) : s()), () => undefined);
    return () => {
      live = false;
      stop?.();
    };
  }, [backend]);
  return recent;
}

// The "File" rows of the info panel, from the shown picture's summary and its file's facts. English
// labels, which the panel translates when it shows them; values ready to show. No view code.

import type { ImageSummary } from '../backend/records';
import { t } from '../i18n';
import { tKey } from '../i18n/tKey';

export interface FileStat {
  exists: boolean;
  isDir: boolean;
  size: number;
  modifiedMs: number | null;
}

// B below 1024, else KB, MB, GB, TB by 1024: one decimal below 100, none from 100.
export function byteSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  // Decided on the shown value: 99.96 shows as "100", never as "100.0".
  const tenths = Math.round(value * 10) / 10;
  return `${tenths < 100 ? tenths.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

export function fileFacts(summary: ImageSummary, stat: FileStat | null, locale: string): Array<[string, string]> {
  const rows: Array<[string, string]> = [
    ['Name', String(summary.fileName ?? '')],
    ['Format', String(summary.format ?? '').toUpperCase()],
    [tKey('Pixel size'), `${summary.width} × ${summary.height} px`],
  ];
  if (summary.derived !== true) {
    const size = stat?.exists ? stat.size : Number(summary.fileSize ?? 0);
    if (size > 0) rows.push(['File size', byteSize(size)]);
    if (stat?.exists && stat.modifiedMs !== null) {
      const when = new Intl.DateTimeFormat(locale, {
        month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit',
      });
      rows.push([tKey('Modified'), when.format(stat.modifiedMs)]);
    }
  }
  const profile = typeof summary.iccProfile === 'string' && summary.iccProfile !== '' ? summary.iccProfile : null;
  rows.push([tKey('Colour profile'), profile === null ? t('None embedded (sRGB assumed)')
    : summary.colorConverted === true ? `${profile}${t(' (converted to sRGB)')}` : profile]);
  rows.push([tKey('Bit depth'), `${summary.sourceBitDepth}-bit`]);
  rows.push([tKey('Alpha'), t(summary.hasAlpha === true ? 'Yes' : 'No')]);
  return rows;
}

// Occurrences of a query in a page's reading lines, mapped back to the text items they cover.

import type { FindLine, FindMatch, MatchPart } from './findRecords';
import { normaliseForFind } from './findNormalise';

export function findInLines(query: string, page: number, lines: readonly FindLine[]): FindMatch[] {
  const needle = normaliseForFind(query.trim()).text;
  if (needle.trim() === '') return [];
  const matches: FindMatch[] = [];
  lines.forEach((line, index) => {
    const hay = normaliseForFind(line.text);
    for (let at = hay.text.indexOf(needle); at >= 0; at = hay.text.indexOf(needle, at + needle.length)) {
      if (line.edited) {
        matches.push({ page, line: index, parts: [], box: line.box });
        continue;
      }
      const from = hay.starts[at];
      const to = hay.ends[at + needle.length - 1];
      const parts: MatchPart[] = line.segs
        .filter((seg) => seg.start < to && seg.end > from)
        .map((seg) => ({ item: seg.item, from: Math.max(from, seg.start) - seg.start, to: Math.min(to, seg.end) - seg.start }));
      if (parts.some((part) => part.to > part.from)) matches.push({ page, line: index, parts });
    }
  });
  return matches;
}

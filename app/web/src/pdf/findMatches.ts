// Occurrences of a query in a page's reading lines, mapped back to the text items they cover.

import type { FindLine, FindMatch, MatchPart } from './findRecords';
import { normaliseForFind } from './findNormalise';

const ASCII = /^[\p{ASCII}]*$/u;

// A line of plain ASCII normalises to its lower case with runs of white space as one space: enough to
// pass over the many lines without a match before paying for the offsets, character by character.
const cannotHold = (text: string, needle: string) => ASCII.test(text) && !text.toLowerCase().replace(/\s+/g, ' ').includes(needle);

export function findInLines(query: string, page: number, lines: readonly FindLine[]): FindMatch[] {
  const needle = normaliseForFind(query.trim()).text;
  if (needle.trim() === '') return [];
  const matches: FindMatch[] = [];
  lines.forEach((line, index) => {
    if (cannotHold(line.text, needle)) return;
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

// Text as find compares it: lower case, accents and other combining marks gone, compatibility forms
// folded (ﬁ → fi, ² → 2), white space as single spaces. Each character of the result remembers where
// its source character lies, so a match maps back to the original text.
export interface NormalisedText {
  text: string;
  // Source offsets of result character i: [starts[i], ends[i]).
  starts: number[];
  ends: number[];
}

const COMBINING = /\p{M}/u;
const SPACE = /\s/u;

export function normaliseForFind(source: string): NormalisedText {
  let text = '';
  const starts: number[] = [];
  const ends: number[] = [];
  let offset = 0;
  for (const char of source) {
    const end = offset + char.length;
    for (const piece of char.toLowerCase().normalize('NFKD')) {
      if (COMBINING.test(piece)) continue;
      const folded = SPACE.test(piece) ? ' ' : piece;
      if (folded === ' ' && text.endsWith(' ')) {
        ends[ends.length - 1] = end;
        continue;
      }
      // A folded character may stand for several code units (an astral letter): each carries the same source.
      for (let i = 0; i < folded.length; i++) {
        text += folded[i];
        starts.push(offset);
        ends.push(end);
      }
    }
    offset = end;
  }
  return { text, starts, ends };
}

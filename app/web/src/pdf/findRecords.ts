// What a search knows of a page: its text items in picture pixels, the reading lines built from them,
// and the hits.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

// One text item: `x` and `baseline` are its origin, `size` its font size and `w` its advance width.
export interface FindItem {
  str: string;
  x: number;
  baseline: number;
  size: number;
  w: number;
}

// Where item `item`'s text sits in the line's text: [start, end).
export interface LineSegment {
  item: number;
  start: number;
  end: number;
}

export interface FindLine {
  text: string;
  edited: boolean;
  box: Box;
  segs: LineSegment[];
}

export interface MatchPart {
  item: number;
  from: number;
  to: number;
}

// A hit in an edited line has only the line's box: its text is no longer the page's.
export interface FindMatch {
  page: number;
  line: number;
  parts: MatchPart[];
  box?: Box;
}

// A line of the page replaced by the user: the area of the old text and the text standing there now.
export interface ReplacedLine {
  box: Box;
  old: string;
  content: string;
}

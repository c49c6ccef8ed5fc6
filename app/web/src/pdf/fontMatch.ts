// The look of a PDF page's font as CSS can ask for it: families to try, weight and slant, read from
// the font's PostScript name ("ABCDEF+TimesNewRomanPS-BoldItalicMT", "Inter_wght2BC0000") and from
// what PDF.js learnt of the font while drawing the page.

export type GenericFamily = 'monospace' | 'serif' | 'sans-serif';

export interface FontNameFacts {
  weight: number;
  italic: boolean;
  families: string[];
}

// What PDF.js keeps of a page's font; every field may be missing.
export interface PageFont {
  name?: string | null;
  // The face PDF.js installed for the page, when it could load the font's own glyphs.
  loadedName?: string | null;
  fallbackName?: string | null;
  black?: boolean;
  bold?: boolean;
  italic?: boolean;
}

export interface MatchedFont {
  family: string;
  weight: number;
  bold: boolean;
  italic: boolean;
}

export function genericFamilyOf(fallback: string): GenericFamily {
  const lower = fallback.toLowerCase();
  if (lower.includes('mono')) return 'monospace';
  return lower.includes('serif') && !lower.includes('sans') ? 'serif' : 'sans-serif';
}

// First match wins: "SemiBold" must not read as "Bold", nor "ExtraLight" as "Light".
const WEIGHT_WORDS: readonly [RegExp, number][] = [
  [/thin|hairline/i, 100],
  [/(?:extra|ultra)[ -]?light/i, 200],
  [/(?:semi|demi)[ -]?bold|demi/i, 600],
  [/(?:extra|ultra)[ -]?bold/i, 800],
  [/black|heavy/i, 900],
  [/light/i, 300],
  [/medium/i, 500],
  [/bold/i, 700],
];

// A variable font's instance names its weight as 16.16 fixed point after "wght".
function variableWeight(name: string): number | null {
  const found = /wght([0-9a-f]{5,8})(?![0-9a-f])/i.exec(name);
  if (!found) return null;
  const weight = Math.round(parseInt(found[1], 16) / 65536);
  return weight >= 1 && weight <= 1000 ? weight : null;
}

const SYSTEM_FACE = /^(?:\.|SF ?(?:NS|UI|Pro|Compact)|AppleSystemUIFont)/;

function faceFamilies(name: string): string[] {
  const base = name.split(/[-,_]/)[0]
    .replace(/(?:PSMT|MT|PS)$/, '')
    .replace(/(?:\s*(?:Bold|Italic|Oblique|Regular))+$/i, '')
    .trim();
  if (base.length <= 1 || !/^[A-Za-z0-9_ .'&]+$/.test(base)) return [];
  const spaced = base.replace(/([a-z])([A-Z])/g, '$1 $2').replace(/([A-Za-z])(\d)/g, '$1 $2');
  return [`"${spaced}"`, `"${base}"`];
}

function systemFamilies(name: string): string[] {
  if (/mono/i.test(name)) return ['ui-monospace'];
  if (/NewYork|New York|serif/i.test(name)) return ['ui-serif'];
  return ['system-ui', '-apple-system'];
}

export function analyseFontName(rawName: string, generic: GenericFamily): FontNameFacts {
  const unsubset = rawName.replace(/^[A-Z]{6}\+/, '').trim();
  const variable = variableWeight(unsubset);
  const name = unsubset.replace(/_(?:wdth|opsz|GRAD|wght|slnt)[0-9a-f]*/gi, '');
  const weight = variable ?? WEIGHT_WORDS.find(([pattern]) => pattern.test(name))?.[1] ?? 400;
  const italic = /italic|oblique/i.test(name);
  const own = SYSTEM_FACE.test(name) ? systemFamilies(name) : faceFamilies(name);
  const last = /mono|courier|consolas|menlo/i.test(name) ? 'monospace' : generic;
  return { weight, italic, families: [...new Set([...own, last])] };
}

// `fallback`: the family PDF.js drew the text with when the font's own glyphs were not loaded.
export function matchFont(font: PageFont | null, fallback: string | null): MatchedFont {
  const generic = genericFamilyOf(fallback || font?.fallbackName || 'sans-serif');
  const facts = analyseFontName(font?.name ?? '', generic);
  const loaded = font?.loadedName ? [`"${font.loadedName.replace(/["\\]/g, '')}"`] : [];
  const weight = font?.black ? 900 : font?.bold && facts.weight < 600 ? 700 : facts.weight;
  return {
    family: [...new Set([...loaded, ...facts.families])].join(', '),
    weight,
    bold: weight >= 600,
    italic: font?.italic === true || facts.italic,
  };
}

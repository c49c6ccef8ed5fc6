// How well a palette query matches a command: letters in order, rewarded for runs, for word starts and
// for a prefix of the whole text.

const WORD_BREAK = /[\s\-_/.:]/;

export function matchScore(query: string, text: string): number | null {
  const q = query.trim().toLowerCase();
  if (q === '') return 0;
  const t = text.toLowerCase();
  let score = 0;
  let from = 0;
  let previous = -2;
  for (const ch of q) {
    if (/\s/.test(ch)) continue;
    const hit = t.indexOf(ch, from);
    if (hit < 0) return null;
    score += 1;
    if (hit === previous + 1) score += 4;
    if (hit === 0 || WORD_BREAK.test(t[hit - 1])) score += 3;
    score -= 0.25 * Math.min(hit - from, 6);
    previous = hit;
    from = hit + 1;
  }
  if (t.startsWith(q)) score += 10;
  else if (t.includes(q)) score += 5;
  return score;
}

export interface Rankable {
  title: string;
  keywords: readonly string[];
  disabled: string | null;
}

const KEYWORD_PENALTY = 3;
const DISABLED_PENALTY = 0.5;

// A keyword match counts 3 less than a title match; a disabled command 0.5 less again.
export function commandScore(command: Rankable, query: string): number | null {
  const scores = [matchScore(query, command.title), ...command.keywords.map((k) => {
    const s = matchScore(query, k);
    return s === null ? null : s - KEYWORD_PENALTY;
  })].filter((s): s is number => s !== null);
  if (scores.length === 0) return null;
  return Math.max(...scores) - (command.disabled === null ? 0 : DISABLED_PENALTY);
}

// The matching commands, best first; equal scores keep the registry's order.
export function rankCommands<C extends Rankable>(commands: readonly C[], query: string): C[] {
  if (query.trim() === '') return [...commands];
  return commands
    .map((command, index) => ({ command, index, score: commandScore(command, query) }))
    .filter((r): r is { command: C; index: number; score: number } => r.score !== null)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((r) => r.command);
}

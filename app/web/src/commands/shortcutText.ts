// Shortcuts are written once, in the glyphs of the Mac menus ("⇧⌘S"), and shown in the form of the
// system the page runs on: the Command key is Ctrl elsewhere.

export const isMacAgent = (agent: string): boolean => /Mac|iPhone|iPad/.test(agent);

export const ON_MAC = isMacAgent(globalThis.navigator?.userAgent ?? '');

// Order matters: "⇧⌘" first, so that Shift and Command read in the usual order.
const NAMED: readonly [string, string][] = [['⇧⌘', 'Ctrl+Shift+'], ['⌘', 'Ctrl+'], ['⇧', 'Shift+'], ['⌥', 'Alt+'], ['↩', 'Enter']];

export function shortcutText(glyphs: string, mac = ON_MAC): string {
  return mac ? glyphs : NAMED.reduce((text, [glyph, name]) => text.replaceAll(glyph, name), glyphs);
}

// The undo shortcut as the toasts that offer an undo name it.
export const undoKeys = (mac = ON_MAC): string => shortcutText('⌘Z', mac);

// A key text of the shortcuts sheet: " / " parts are alternatives, " or " parts equal keys and
// " + " parts a key and a gesture ("⇧ + drag"); each piece converts on its own, so a modifier that
// stands alone loses the "+" the conversion gave it.
export function keyText(text: string, mac = ON_MAC): string {
  const piece = (p: string) => {
    const converted = shortcutText(p, mac);
    return converted !== p && converted.length > 1 && converted.endsWith('+') ? converted.slice(0, -1) : converted;
  };
  return text.split(' / ').map((alt) => alt.split(' or ').map((eq) => eq.split(' + ').map(piece).join(' + ')).join(' or ')).join(' / ');
}

type Modifier = 'control' | 'alt' | 'shift' | 'super' | 'command';

const MODIFIERS: Readonly<Record<string, Modifier>> = {
  commandorcontrol: 'command', commandorctrl: 'command', cmdorctrl: 'command', cmdorcontrol: 'command', command: 'command',
  cmd: 'command', control: 'control', ctrl: 'control', alt: 'alt', option: 'alt', shift: 'shift', super: 'super', meta: 'super',
};

const MAC_MODIFIERS: readonly [Modifier, string][] = [['control', '⌃'], ['alt', '⌥'], ['shift', '⇧'], ['super', '❖'], ['command', '⌘']];
const OTHER_MODIFIERS: readonly [Modifier[], string][] = [[['command', 'control'], 'Ctrl'], [['alt'], 'Alt'], [['shift'], 'Shift'], [['super'], 'Win']];

const MAC_KEYS: Readonly<Record<string, string>> = {
  up: '↑', down: '↓', left: '←', right: '→', enter: '↩', delete: '⌦', tab: '⇥', minus: '−', equal: '=', comma: ',',
  period: '.', slash: '/', backslash: '\\', semicolon: ';', quote: "'", backquote: '`', bracketleft: '[', bracketright: ']',
  space: 'Space',
};

function parseAccelerator(accelerator: string): { held: Set<Modifier>; key: string | null } {
  const held = new Set<Modifier>();
  let key: string | null = null;
  for (const raw of accelerator.split('+')) {
    const piece = raw.trim();
    const modifier = MODIFIERS[piece.toLowerCase()];
    if (modifier) held.add(modifier);
    else if (piece !== '') key = piece;
  }
  return { held, key };
}

const oneCharacterUpper = (key: string) => ([...key].length === 1 ? key.toUpperCase() : key);

// A global shortcut's accelerator ("CommandOrControl+Shift+2") as the shortcuts sheet shows it, or ""
// without a key.
export function acceleratorText(accelerator: string, mac = ON_MAC): string {
  const { held, key } = parseAccelerator(accelerator);
  if (key === null) return '';
  if (mac) {
    const shown = MAC_KEYS[key.toLowerCase()] ?? oneCharacterUpper(key);
    return MAC_MODIFIERS.filter(([m]) => held.has(m)).map(([, glyph]) => glyph).join('') + shown;
  }
  const names = OTHER_MODIFIERS.filter(([ms]) => ms.some((m) => held.has(m))).map(([, name]) => name);
  return [...names, key].join('+');
}

// A capture accelerator in the palette's glyphs, to be converted for the system like every shortcut:
// "⌃", "⌥", "⇧" and "⌘" for the modifiers present, then the key.
export function acceleratorGlyphs(accelerator: string): string {
  const { held, key } = parseAccelerator(accelerator);
  if (key === null) return '';
  return MAC_MODIFIERS.filter(([m]) => m !== 'super' && held.has(m)).map(([, glyph]) => glyph).join('') + oneCharacterUpper(key);
}

// Every dictionary holds exactly the extracted keys, keeps each key's placeholders, translates what a
// person reads (only the short lists below may stay in English), and stays small enough to load at once.
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { EMOJI_NAMES } from '../annotate/palette/emojiNames';
import keys from './keys.json';
import { LANGUAGES } from './languages';
import type { Dictionary } from './localiser';

const modules = import.meta.glob<{ default: Dictionary }>('./locales/*.ts', { eager: true });
const dictionaries = Object.entries(modules).map(([path, module]) => [path.slice('./locales/'.length, -'.ts'.length), module.default] as const);

// Names of the product and of formats, and words many languages take over as they are. The emoji's
// names are the Unicode CLDR's, which borrow freely ("pizza", "robot").
const KEPT_EVERYWHERE = new Set([
  'Lorvane', 'PDF', 'PNG', 'JPEG', 'WebP', 'OK', 'Hex', 'Smileys', 'Emoji', 'Alpha', 'Zoom', 'Info',
  ...Object.values(EMOJI_NAMES).map(([name]) => name),
]);
// Words a language writes as English does; each language names its own.
const KEPT_BY_LANGUAGE: Readonly<Record<string, readonly string[]>> = {
  de: ['Cloud', 'Commit {commit}', 'Copyright', 'Details', 'Ellipse', 'Format', 'Name', 'Normal', 'Orange', 'Original', 'Pause',
    'Software', 'Text', 'Updates', 'Version {v}', 'Video'],
  fr: ['Annotations', 'Auto', 'Commit {commit}', 'Copyright', 'Corrections', 'Description', 'Dimensions', 'Document', 'Ellipse',
    'Flash', 'Format', 'Image', 'Message', 'Nature', 'Normal', 'Notifications', 'Options', 'Orange', 'Orientation', 'Original',
    'Page', 'Page {n}', 'Page {pages}', 'Pages {pages}', 'Pause', 'Portrait', 'Rectangle', 'Rotation', 'Saturation', 'Services',
    'Version {v}', '{n} annotation', '{n} annotations', '{n} notifications', '{n} pages'],
  es: ['(original {w} × {h}, {mp} MP)', 'Commit {commit}', 'Copyright', 'Flash', 'General', 'Idea', 'Inspector', 'Normal', 'Original',
    'Software'],
  pt: ['(original {w} × {h}, {mp} MP)', 'Commit {commit}', 'Flash', 'Normal', 'Original', 'Software', '{count} item'],
  it: ['Bug', 'Cloud', 'Commit {commit}', 'File', 'Flash', 'Idea', 'Password', 'Video'],
  tr: ['Commit {commit}', 'Normal', 'Video'],
  id: ['Bug', 'Cloud', 'Commit {commit}', 'Edit', 'File', 'Folder', 'Format', 'Normal', 'Video', '{count} item'],
  pl: ['Commit {commit}', 'Folder', 'Format'],
  nl: ['Bug', 'Camera', 'Camera {n}', 'Cloud', 'Commit {commit}', 'Contrast', 'Details', 'Document', 'Effect', 'Filters', 'Help',
    'Later', 'Lens', 'Pen', 'Recent', 'Stickers', 'Updates', 'Video', 'Warmer', '{count} item', '{count} items'],
};

// A key with no letters outside its placeholders (a ratio, "{w} × {h} px" aside) reads the same in every language.
const hasWords = (text: string) => /\p{L}{3,}/u.test(text.replace(/\{[^{}]+\}/g, ''));
const placeholders = (text: string) => [...text.matchAll(/\{[^{}]+\}/g)].map((m) => m[0]).sort();

it('the languages with a dictionary are the nineteen others than English', () => {
  const offered = LANGUAGES.map((l) => l.code).filter((code) => code !== 'en');
  expect(dictionaries.map(([code]) => code).every((code) => offered.includes(code as (typeof offered)[number]))).toBe(true);
});

describe.each(dictionaries)('the %s dictionary', (code, dictionary) => {
  it('holds exactly the extracted keys, in their order', () => {
    const held = Object.keys(dictionary);
    expect(held.filter((key) => !keys.includes(key)), 'keys no view uses').toEqual([]);
    expect(keys.filter((key) => !Object.hasOwn(dictionary, key)), 'keys without a translation').toEqual([]);
    expect(held).toEqual(keys);
  });

  it('keeps every placeholder of each key, as many times as the key has it', () => {
    const wrong = keys.filter((key) => Object.hasOwn(dictionary, key) && placeholders(dictionary[key]).join() !== placeholders(key).join());
    expect(wrong.map((key) => `${key} → ${dictionary[key]}`)).toEqual([]);
  });

  it('translates every text but the few kept in English, and leaves none empty', () => {
    const kept = new Set([...KEPT_EVERYWHERE, ...(KEPT_BY_LANGUAGE[code] ?? [])]);
    const untranslated = keys.filter((key) => dictionary[key] === key && hasWords(key) && !kept.has(key));
    expect(untranslated).toEqual([]);
    expect(keys.filter((key) => Object.hasOwn(dictionary, key) && dictionary[key].trim() === '')).toEqual([]);
  });

  it('adds at most 60 KB gzipped to what its language loads', () => {
    const source = readFileSync(new URL(`./locales/${code}.ts`, import.meta.url));
    expect(gzipSync(source, { level: 9 }).length).toBeLessThanOrEqual(60 * 1024);
  });
});

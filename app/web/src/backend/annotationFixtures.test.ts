// The annotation JSON that the core's tests read and write byte for byte, read here as the page reads
// it, so that both sides agree on the records they exchange.

import { readdirSync, readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { EmojiRegistry, emojiText, type NativeEmoji } from './emoji';

const FIXTURES = new URL('../../../../tests/fixtures/annotations/', import.meta.url);
const KINDS = ['arrow', 'ellipse', 'emoji', 'highlight', 'image', 'marker', 'pen', 'rect', 'redaction', 'stamp', 'text'];

const read = (name: string) => JSON.parse(readFileSync(new URL(name, FIXTURES), 'utf8'));
const kindFiles = () =>
  readdirSync(FIXTURES).filter((name) => name.endsWith('.json') && !['valid.json', 'invalid.json'].includes(name));

it('has one fixture per annotation kind, each naming its kind', () => {
  const files = kindFiles().sort();
  expect(files).toEqual(KINDS.map((kind) => `${kind}.json`));
  for (const file of files) expect(read(file).kind).toBe(file.replace('.json', ''));
});

it('registers the emoji of the written annotations by the key the core draws them under', async () => {
  const written = (read('valid.json') as Array<{ written: string }>).map((c) => JSON.parse(c.written));
  const annotations = [...kindFiles().map(read), ...written];
  const rendered: string[] = [];
  const registered: NativeEmoji[][] = [];
  const registry = new EmojiRegistry(
    async (glyph) => {
      rendered.push(glyph);
      return [137, 80, 78, 71];
    },
    async (items) => registered.push(items),
  );
  await registry.registerFor(annotations);
  const glyphs = annotations.filter((a) => a.kind === 'emoji').map((a) => a.glyph as string);
  expect(glyphs.length).toBeGreaterThan(0);
  expect(rendered).toEqual([...new Set(glyphs)]);
  expect(registered).toEqual([[...new Set(glyphs)].map((glyph) => ({ glyph, png: [137, 80, 78, 71] }))]);
  // Every key names characters the page can draw; the kind fixture's is the grinning face.
  for (const glyph of glyphs) expect(emojiText(glyph), glyph).not.toBeNull();
  expect(emojiText(read('emoji.json').glyph)).toBe('😀');
});

// Emoji bitmaps for the core's annotation renderer. The core draws emoji annotations with pictures
// that the page renders from the system's colour emoji font; each glyph is rendered at most once and
// sent at most once per page.

export interface NativeEmoji {
  glyph: string;
  png: number[];
}

// Renders one emoji identifier ("1f600", "1f468-200d-1f469") to PNG bytes, or null when the system
// cannot draw it in colour.
export type EmojiRenderer = (glyph: string) => Promise<number[] | null>;

export type Register = (items: NativeEmoji[]) => Promise<unknown>;

export class EmojiRegistry {
  private readonly rendered = new Map<string, number[] | null>();
  private readonly sent = new Set<string>();

  constructor(
    private readonly render: EmojiRenderer,
    private readonly register: Register,
  ) {}

  // Sends the bitmaps of the emoji in `annotations` that this page has not sent yet. Never fails:
  // an export goes on without them, and a refused registration is tried again with the next export.
  async registerFor(annotations: readonly unknown[]): Promise<void> {
    const items: NativeEmoji[] = [];
    for (const glyph of unsentGlyphs(annotations, this.sent)) {
      const png = await this.rendering(glyph);
      this.sent.add(glyph);
      if (png) items.push({ glyph, png });
    }
    if (items.length === 0) return;
    try {
      await this.register(items);
    } catch {
      for (const item of items) this.sent.delete(item.glyph);
    }
  }

  // The system's picture of the emoji as a PNG data address, for showing; null when the system has no
  // coloured picture of it (the front end's own drawing is shown then).
  async picture(glyph: string): Promise<string | null> {
    const png = await this.rendering(glyph);
    return png ? `data:image/png;base64,${base64(png)}` : null;
  }

  private async rendering(glyph: string): Promise<number[] | null> {
    if (!this.rendered.has(glyph)) this.rendered.set(glyph, await this.render(glyph).catch(() => null));
    return this.rendered.get(glyph) ?? null;
  }
}

function base64(bytes: readonly number[]): string {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.slice(at, at + 0x8000));
  return btoa(text);
}

function unsentGlyphs(annotations: readonly unknown[], sent: ReadonlySet<string>): string[] {
  const glyphs = new Set<string>();
  for (const annotation of annotations) {
    if (typeof annotation !== 'object' || annotation === null) continue;
    const { kind, glyph } = annotation as { kind?: unknown; glyph?: unknown };
    if (kind === 'emoji' && typeof glyph === 'string' && glyph !== '' && !sent.has(glyph)) glyphs.add(glyph);
  }
  return Array.from(glyphs);
}

// The characters of an emoji identifier, or null when it is not a list of code points.
export function emojiText(glyph: string): string | null {
  const points = glyph.split('-').map((part) => (/^[0-9a-f]{1,6}$/i.test(part) ? parseInt(part, 16) : NaN));
  if (points.some((point) => Number.isNaN(point) || point > 0x10ffff)) return null;
  return String.fromCodePoint(...points);
}

const SIDE = 160;
const FONT = '100px "Apple Color Emoji", "Segoe UI Emoji", "Noto Color Emoji", "Twemoji Mozilla", sans-serif';

// True when the sampled pixels (RGBA, every fourth pixel) show a coloured glyph: at least 20 opaque
// samples, and at least 5 % of them coloured.
export function looksColoured(rgba: Uint8ClampedArray): boolean {
  let opaque = 0;
  let coloured = 0;
  for (let pixel = 0; pixel * 4 < rgba.length; pixel += 4) {
    const at = pixel * 4;
    if (rgba[at + 3] <= 32) continue;
    opaque++;
    const r = rgba[at];
    const g = rgba[at + 1];
    const b = rgba[at + 2];
    if (Math.max(r, g, b) - Math.min(r, g, b) > 24) coloured++;
  }
  return opaque >= 20 && coloured >= opaque * 0.05;
}

// Draws the emoji centred on a 160-pixel square, filling 96 % of it with its larger side.
export const renderEmojiWithCanvas: EmojiRenderer = async (glyph) => {
  const text = emojiText(glyph);
  if (text === null) return null;
  const canvas = document.createElement('canvas');
  canvas.width = SIDE;
  canvas.height = SIDE;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return null;
  context.font = FONT;
  const metrics = context.measureText(text);
  const left = metrics.actualBoundingBoxLeft ?? 0;
  const right = metrics.actualBoundingBoxRight ?? 100;
  const ascent = metrics.actualBoundingBoxAscent ?? 80;
  const descent = metrics.actualBoundingBoxDescent ?? 20;
  const width = left + right;
  const height = ascent + descent;
  if (!(width > 0 && height > 0)) return null;
  const scale = (SIDE * 0.96) / Math.max(width, height);
  context.font = FONT.replace('100px', `${100 * scale}px`);
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  context.fillText(text, SIDE / 2 - ((right - left) * scale) / 2, SIDE / 2 + ((ascent - descent) * scale) / 2);
  if (!looksColoured(context.getImageData(0, 0, SIDE, SIDE).data)) return null;
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  return blob ? Array.from(new Uint8Array(await blob.arrayBuffer())) : null;
};

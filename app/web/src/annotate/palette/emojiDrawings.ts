// The front end's own drawing of each sticker emoji: the very files the core draws them from, so the
// picture and its export agree when the system has no colour emoji of its own.

const DRAWINGS = import.meta.glob<string>('../../../../../libs/lv_annotate/emoji/*.svg', { query: '?url', import: 'default', eager: true });

const BY_ID = new Map(Object.entries(DRAWINGS).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1, -'.svg'.length), url]));

export const emojiDrawing = (id: string): string | undefined => BY_ID.get(id);

// The tools the recording bar offers for drawing on the screen, in groups, and how a tool and style
// choose the item each group shows and the item a tool key picks.

import type { ToolId, ToolStyle } from '../annotate/editor/style';
import { tKey } from '../i18n/tKey';

export interface LiveItem {
  id: string;
  label: string;
  tool: ToolId;
  patch: Partial<Pick<ToolStyle, 'shape' | 'pen'>>;
}

export interface LiveGroup {
  id: string;
  items: readonly LiveItem[];
}

export const LIVE_GROUPS: readonly LiveGroup[] = [
  { id: 'arrow', items: [{ id: 'arrow', label: tKey('Arrow'), tool: 'arrow', patch: {} }] },
  {
    id: 'box',
    items: [
      { id: 'roundRect', label: tKey('Rectangle'), tool: 'shape', patch: { shape: 'roundRect' } },
      { id: 'ellipse', label: tKey('Ellipse'), tool: 'shape', patch: { shape: 'ellipse' } },
    ],
  },
  { id: 'line', items: [{ id: 'line', label: tKey('Line'), tool: 'shape', patch: { shape: 'line' } }] },
  {
    id: 'draw',
    items: [
      { id: 'pen', label: tKey('Pen'), tool: 'pen', patch: { pen: 'pen' } },
      { id: 'highlighter', label: tKey('Highlighter'), tool: 'pen', patch: { pen: 'highlighter' } },
    ],
  },
  { id: 'text', items: [{ id: 'text', label: tKey('Text'), tool: 'text', patch: {} }] },
  { id: 'marker', items: [{ id: 'marker', label: tKey('Step marker'), tool: 'marker', patch: {} }] },
  { id: 'redact', items: [{ id: 'redact', label: tKey('Redact'), tool: 'redact', patch: {} }] },
  { id: 'emoji', items: [{ id: 'emoji', label: tKey('Emoji'), tool: 'stamp', patch: {} }] },
];

const LIVE_ITEMS = LIVE_GROUPS.flatMap((g) => g.items);

// The editor's keys for the tools that draw live; the emoji has none.
export const LIVE_TOOL_KEYS: Readonly<Record<string, ToolId>> = {
  v: 'select', a: 'arrow', t: 'text', r: 'shape', p: 'pen', n: 'marker', b: 'redact',
};

export const keyOfTool = (tool: ToolId) => Object.keys(LIVE_TOOL_KEYS).find((k) => LIVE_TOOL_KEYS[k] === tool) ?? null;

const patchMatches = (item: LiveItem, style: ToolStyle) =>
  (item.patch.shape === undefined || item.patch.shape === style.shape) && (item.patch.pen === undefined || item.patch.pen === style.pen);

export const itemMatches = (item: LiveItem, tool: ToolId, style: ToolStyle) => item.tool === tool && patchMatches(item, style);

export function shownItem(group: LiveGroup, tool: ToolId, style: ToolStyle): LiveItem {
  return group.items.find((i) => itemMatches(i, tool, style))
    ?? group.items.find((i) => Object.keys(i.patch).length > 0 && patchMatches(i, style))
    ?? group.items[0];
}

export const activeItem = (tool: ToolId, style: ToolStyle): LiveItem | null =>
  LIVE_ITEMS.find((i) => itemMatches(i, tool, style)) ?? null;

export const offersMore = (group: LiveGroup) => group.items.length > 1 || group.id === 'emoji';

// What a tool key chooses: its tool with the style patched by the live item that fits the style, else
// by the tool's first item; "v" keeps the style. Null for a key that is not a live tool key.
export function keyChoice(key: string, style: ToolStyle): { tool: ToolId; style: ToolStyle; item: LiveItem | null } | null {
  const tool = Object.hasOwn(LIVE_TOOL_KEYS, key) ? LIVE_TOOL_KEYS[key] : undefined;
  if (!tool) return null;
  const item = LIVE_ITEMS.find((i) => itemMatches(i, tool, style)) ?? LIVE_ITEMS.find((i) => i.tool === tool) ?? null;
  return { tool, style: item ? { ...style, ...item.patch } : style, item };
}

// Which options the option bar shows: the crop bar, the selection's options, the select tool's
// buttons, the armed stamp's options or the current tool's, the first that applies. The reduced bar
// of the simple mode keeps only what has no place in the tool palette.

import type { ToolId } from '../editor/style';
import { isLinkNote, type Annotation } from '../geometry/types';

export type OptionControl =
  | 'crop' | 'hideAnnotations' | 'clearAnnotations' | 'stampItem' | 'stampChoices' | 'nextStep' | 'stepNumber' | 'stampLabel'
  | 'opacity' | 'colour' | 'shape' | 'fill' | 'background' | 'size' | 'border' | 'effect' | 'redactShape' | 'delete';

export interface OptionScene {
  // The full bar of the advanced mode, or the reduced one.
  full: boolean;
  tool: ToolId;
  cropDraft: boolean;
  selection: readonly Annotation[];
  stampArmed: boolean;
}

const PALETTE_CONTROLS: ReadonlySet<OptionControl> = new Set(['colour', 'size', 'border', 'delete']);

const all = (list: readonly Annotation[], kinds: readonly Annotation['kind'][]) => list.every((a) => kinds.includes(a.kind));
const some = (list: readonly Annotation[], kinds: readonly Annotation['kind'][]) => list.some((a) => kinds.includes(a.kind));

function selectionControls(selection: readonly Annotation[]): OptionControl[] {
  const controls: OptionControl[] = [];
  const one = selection.length === 1 ? selection[0] : null;
  if (one?.kind === 'stamp') controls.push('stampLabel');
  if (one?.kind === 'marker') controls.push('stepNumber');
  if (one?.kind === 'image') controls.push('opacity');
  if (some(selection, ['stamp'])) controls.push('stampChoices');
  if (!all(selection, ['emoji', 'redaction', 'stamp', 'image'])) controls.push('colour');
  if (selection.some((a) => (a.kind === 'rect' || a.kind === 'ellipse' || a.kind === 'highlight') && !isLinkNote(a))) controls.push('shape', 'fill');
  if (one?.kind === 'text') controls.push('background');
  controls.push('size');
  if (!all(selection, ['highlight', 'redaction', 'image'])) controls.push('border');
  if (selection.some((a) => a.kind === 'redaction' && (a.method === 'pixelate' || a.method === 'erase' || a.method === undefined))) {
    controls.push('effect', 'redactShape');
  }
  controls.push('delete');
  return controls;
}

function toolControls(tool: ToolId): OptionControl[] {
  const controls: OptionControl[] = [];
  const styled = tool !== 'redact' && tool !== 'crop';
  if (tool === 'marker') controls.push('nextStep');
  if (styled) controls.push('colour');
  if (tool === 'shape') controls.push('shape');
  controls.push('size');
  if (styled) controls.push('border');
  if (tool === 'text') controls.push('background');
  return controls;
}

// The controls in order, or null when the bar shows nothing.
export function optionControls(s: OptionScene): OptionControl[] | null {
  if (s.tool === 'crop' && s.cropDraft) return ['crop'];
  const reduce = (controls: OptionControl[]) => {
    const kept = s.full ? controls : controls.filter((c) => !PALETTE_CONTROLS.has(c));
    return kept.length > 0 ? kept : null;
  };
  if (s.selection.length > 0) return reduce(selectionControls(s.selection));
  if (s.tool === 'select') return ['hideAnnotations', 'clearAnnotations'];
  if (s.stampArmed) return ['stampItem', 'stampChoices', 'size', 'border'];
  return reduce(toolControls(s.tool));
}

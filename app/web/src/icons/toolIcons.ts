// The drawn icon of every annotation tool and option-bar action, one place for the palette, the option
// bar and any sheet that lists them, so a tool looks the same wherever it appears.

import {
  BrushCleaning, Crop, Eye, EyeOff, Grid3x3, ListOrdered, Minus, MousePointer2, MoveUpRight, PenLine, Plus, Square, Stamp, Trash2, Type,
  type LucideIcon,
} from 'lucide-react';
import type { ToolId } from '../annotate/editor/style';

export const TOOL_ICONS: Readonly<Record<ToolId, LucideIcon>> = {
  select: MousePointer2,
  arrow: MoveUpRight,
  text: Type,
  shape: Square,
  pen: PenLine,
  redact: Grid3x3,
  crop: Crop,
  marker: ListOrdered,
  stamp: Stamp,
};

export type ActionId = 'hideAnnotations' | 'showAnnotations' | 'clearAnnotations' | 'delete' | 'stepDown' | 'stepUp';

export const ACTION_ICONS: Readonly<Record<ActionId, LucideIcon>> = {
  hideAnnotations: EyeOff,
  showAnnotations: Eye,
  clearAnnotations: BrushCleaning,
  delete: Trash2,
  stepDown: Minus,
  stepUp: Plus,
};

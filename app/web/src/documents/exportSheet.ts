// What the export sheet is asked and what it answers: the flow that writes files builds the request
// from the shown document, the sheet lets the user choose, and the flow acts on the answer.

import type { ExportFormat } from '../backend/fileTypes';

export type { ExportFormat };

// Choices beside the picture formats: the whole PDF, the animation in its own format, or a layered
// document that keeps every annotation editable.
export type ExtraChoice = 'pdf' | 'animation' | 'lorvane';

// The options sent to the core: quality only for JPEG and lossy WebP, lossless only for WebP,
// compress only for PNG.
export interface ExportOptions {
  format: ExportFormat;
  quality?: number;
  lossless?: boolean;
  compress?: boolean;
}

// The four stored export preferences the sheet starts from.
export interface ExportPreferences {
  format: ExportFormat;
  quality: number;
  lossless: boolean;
  compress: boolean;
}

export type SendGroup = 'copy' | 'system' | 'social' | 'cloud';

// Where a result can be sent besides a file: ids "copy", "system:{service title}", "social:{site id}",
// "cloud:{folder path}".
export interface SendTarget {
  id: string;
  group: SendGroup;
  label: string;
  icon: string | null;
  tint: string;
  monogram: string;
  hint: string | null;
  disabled: string | null;
}

export type SheetDestination =
  | { kind: 'picture' }
  | { kind: 'pdfPage'; page: number; pageCount: number }
  | { kind: 'animation'; extension: string };

export interface ExtraOption {
  id: ExtraChoice;
  label: string;
  note: string | null;
  // A size known without asking the core (the source PDF's file size), else null.
  fixedSize: number | null;
  // Asked for when no fixed size is known; null when the choice shows no estimate.
  estimate: (() => Promise<number>) | null;
}

export interface SheetRequest {
  destination: SheetDestination;
  extras: ExtraOption[];
  preferences: ExportPreferences;
  // What the simple layout offers: the recommended picture format or an extra choice.
  recommended: ExportFormat | ExtraChoice;
  advanced: boolean;
  // The output size in pixels and whether a crop decided it.
  width: number;
  height: number;
  cropped: boolean;
  transparent: boolean;
  annotated: boolean;
  // The shown picture was opened from an OpenRaster file (its layers are merged on export).
  oraSource: boolean;
  // The byte count of the picture written with these options.
  estimate: (options: ExportOptions) => Promise<number>;
  // Gathered in the background while the sheet is open.
  targets: Promise<SendTarget[]>;
}

export interface SheetAnswer {
  format: ExportFormat;
  quality: number;
  lossless: boolean;
  compress: boolean;
  extra?: ExtraChoice;
  send?: SendTarget;
}

// Shows the sheet (through the window's dialog queue) and answers null when it was cancelled.
export type AskSheet = (request: SheetRequest) => Promise<SheetAnswer | null>;

// What the export sheet shows and answers, apart from React: its layouts and cards, the notes for the
// chosen format, the footer, the estimates it needs and the answer it gives.

import { t } from '../i18n';
import type { EstimateJob, Estimate } from './estimateQueue';
import { decimalSize } from './decimalSize';
import type { ExportFormat, ExtraChoice, ExtraOption, SendGroup, SendTarget, SheetAnswer, SheetRequest } from './exportSheet';
import { exportOptions, FORMATS, pictureFormat } from './formats';
import { tKey } from '../i18n/tKey';

export type Choice = ExportFormat | ExtraChoice;
export type Layout = 'simple' | 'full';

export interface SheetState {
  layout: Layout;
  choice: Choice;
  // The picture format answered, also while an extra choice is selected.
  format: ExportFormat;
  quality: number;
  lossless: boolean;
  compress: boolean;
}

export interface Card {
  id: Choice;
  name: string;
  caption: string;
}

export interface CardGroup {
  label: string | null;
  cards: Card[];
}

export interface Note {
  text: string;
  warning: boolean;
}

// The option controls under the cards of the full layout.
export interface Controls {
  lossless: boolean;
  compress: boolean;
  quality: boolean;
}

export interface SendSection {
  label: string;
  groups: Array<{ label: string | null; targets: SendTarget[] }>;
}

const CAPTIONS: Readonly<Record<ExportFormat, string>> = {
  png: tKey('Lossless · transparency'),
  jpeg: tKey('Small · photos'),
  webp: tKey('Small · modern'),
  tiff: tKey('Lossless · archival'),
  bmp: tKey('Uncompressed'),
  ora: tKey('Layers'),
};

const EXTRA_CARDS: Readonly<Record<ExtraChoice, { name: string | null; caption: string }>> = {
  pdf: { name: tKey('PDF'), caption: tKey('Portable document') },
  lorvane: { name: tKey('Lorvane'), caption: tKey('Editable annotations') },
  // Named by the animation's own extension, which is the extra's label.
  animation: { name: null, caption: tKey('Keeps the animation') },
};

const isPicture = (choice: Choice): choice is ExportFormat => FORMATS.some((f) => f.id === choice);

const extraOf = (request: SheetRequest, choice: Choice): ExtraOption | undefined =>
  request.extras.find((extra) => extra.id === choice);

function cardOf(request: SheetRequest, choice: Choice): Card {
  if (isPicture(choice)) {
    // The card has room for the name alone: "OpenRaster (.ora)" shows as "OpenRaster".
    return { id: choice, name: pictureFormat(choice).label.replace(/ \(\.\w+\)$/, ''), caption: t(CAPTIONS[choice]) };
  }
  const card = EXTRA_CARDS[choice];
  return { id: choice, name: t(card.name ?? extraOf(request, choice)?.label ?? choice), caption: t(card.caption) };
}

export function initialState(request: SheetRequest): SheetState {
  const { preferences, destination } = request;
  const layout: Layout = request.advanced ? 'full' : 'simple';
  const startExtra: Choice | null = destination.kind === 'pdfPage' ? 'pdf' : destination.kind === 'animation' ? 'animation' : null;
  const offered = startExtra !== null && extraOf(request, startExtra) ? startExtra : null;
  const choice: Choice = layout === 'simple' ? request.recommended : offered ?? preferences.format;
  return { layout, choice, format: isPicture(choice) ? choice : preferences.format, ...pick(preferences) };
}

const pick = ({ quality, lossless, compress }: SheetRequest['preferences']) => ({ quality, lossless, compress });

// The picture cards first (labelled only when extra choices follow), then the extra ones; the simple
// layout shows the chosen card alone. An animation or a video is offered no picture format: it keeps its own.
export function cardGroups(request: SheetRequest, state: SheetState): CardGroup[] {
  if (state.layout === 'simple') return [{ label: null, cards: [cardOf(request, state.choice)] }];
  if (request.destination.kind === 'animation') return [{ label: null, cards: request.extras.map((extra) => cardOf(request, extra.id)) }];
  const pictures = FORMATS.map((f) => cardOf(request, f.id));
  if (request.extras.length === 0) return [{ label: null, cards: pictures }];
  return [
    { label: t('Picture'), cards: pictures },
    { label: t('Document'), cards: request.extras.map((extra) => cardOf(request, extra.id)) },
  ];
}

export function choose(state: SheetState, choice: Choice): SheetState {
  return isPicture(choice) ? { ...state, choice, format: choice } : { ...state, choice };
}

// Arrow keys step through the cards and wrap around at either end.
export function moveChoice(request: SheetRequest, state: SheetState, step: 1 | -1): SheetState {
  const cards = cardGroups(request, state).flatMap((group) => group.cards);
  const at = cards.findIndex((card) => card.id === state.choice);
  return choose(state, cards[(at + step + cards.length) % cards.length].id);
}

export function controlsOf(state: SheetState): Controls {
  const full = state.layout === 'full';
  return {
    lossless: full && state.choice === 'webp',
    compress: full && state.choice === 'png',
    quality: full && (state.choice === 'jpeg' || (state.choice === 'webp' && !state.lossless)),
  };
}

export function notesOf(request: SheetRequest, state: SheetState): Note[] {
  const { choice } = state;
  const note = (text: string, warning = false): Note => ({ text, warning });
  if (!isPicture(choice)) {
    const extraNote = extraOf(request, choice)?.note;
    return state.layout === 'full' && extraNote ? [note(t(extraNote))] : [];
  }
  const notes: Note[] = [];
  if (state.layout === 'full') {
    if (choice === 'png' && state.compress) {
      notes.push(note(t('Keeps at most 256 colours: right for screenshots, while photos may lose fine shades.')));
    }
    if (choice === 'ora') {
      notes.push(note(t('Keeps annotations on their own layer; they become pixels when reopened.')));
      if (request.oraSource) notes.push(note(t('This OpenRaster file’s layers will be merged into one Background layer.'), true));
    } else if (request.annotated) {
      notes.push(note(t('Annotations are flattened into the exported image.')));
    }
  }
  const format = pictureFormat(choice);
  if (request.transparent && !format.transparency) {
    notes.push(note(t('{format} has no transparency: transparent areas become white.', { format: format.label.toUpperCase() }), true));
  }
  const { destination } = request;
  if (destination.kind === 'pdfPage' && destination.pageCount > 1) {
    notes.push(note(t('Only page {page} of {count} is exported.', { page: destination.page, count: destination.pageCount })));
  }
  return notes;
}

function pictureJob(request: SheetRequest, state: SheetState, format: ExportFormat): EstimateJob {
  const options = exportOptions({ format, quality: state.quality, lossless: state.lossless, compress: state.compress });
  return { key: `p:${JSON.stringify(options)}`, run: () => request.estimate(options) };
}

function jobOf(request: SheetRequest, state: SheetState, choice: Choice): EstimateJob | null {
  if (isPicture(choice)) return pictureJob(request, state, choice);
  const extra = extraOf(request, choice);
  return extra?.estimate && extra.fixedSize === null ? { key: `x:${extra.id}`, run: extra.estimate } : null;
}

// The estimates the sheet needs, the chosen one first; the simple layout needs only that one.
export function estimateJobs(request: SheetRequest, state: SheetState): EstimateJob[] {
  const chosen = jobOf(request, state, state.choice);
  if (state.layout === 'simple') return chosen ? [chosen] : [];
  const all = [...FORMATS.map((f) => f.id), ...request.extras.map((e) => e.id)]
    .map((choice) => jobOf(request, state, choice))
    .filter((job): job is EstimateJob => job !== null);
  return chosen ? [chosen, ...all.filter((job) => job.key !== chosen.key)] : all;
}

// A choice's size: a fixed one, else what its estimate came to; null when there is none to show.
export function sizeOf(request: SheetRequest, state: SheetState, choice: Choice, estimate: (key: string) => Estimate): Estimate {
  const fixed = extraOf(request, choice)?.fixedSize;
  if (fixed !== undefined && fixed !== null) return fixed;
  const job = jobOf(request, state, choice);
  return job ? estimate(job.key) : null;
}

export function sizeText(size: Estimate, locale: string): string {
  if (size === undefined) return t('Estimating…');
  return size === null ? '' : t('≈ {size}', { size: decimalSize(size, locale) });
}

export function dimensionsText(request: SheetRequest): string {
  const size = t('{w} × {h} px', { w: request.width, h: request.height });
  return request.cropped ? `${size} (${t('crop applied')})` : size;
}

// Social sites and cloud folders take a picture; an extra choice has to be changed first.
export function tileDisabled(target: SendTarget, state: SheetState): string | null {
  if (target.disabled) return target.disabled;
  return (target.group === 'social' || target.group === 'cloud') && !isPicture(state.choice)
    ? t('Choose a picture format to use this') : null;
}

const SEND_GROUPS: ReadonlyArray<{ label: string; groups: readonly SendGroup[] }> = [
  { label: tKey('Copy & system'), groups: ['copy', 'system'] },
  { label: tKey('Social networks'), groups: ['social'] },
  { label: tKey('Cloud'), groups: ['cloud'] },
];

export function sendSection(targets: readonly SendTarget[], layout: Layout): SendSection | null {
  const groups = SEND_GROUPS
    .map(({ label, groups: members }) => ({ label: t(label), targets: targets.filter((s) => members.includes(s.group)) }))
    .filter((group) => group.targets.length > 0);
  if (groups.length === 0) return null;
  return {
    label: t(layout === 'simple' ? 'Share' : 'Send to'),
    groups: groups.length > 1 ? groups : [{ label: null, targets: groups[0].targets }],
  };
}

export function answerOf(state: SheetState, send?: SendTarget): SheetAnswer {
  const answer: SheetAnswer = { format: state.format, quality: state.quality, lossless: state.lossless, compress: state.compress };
  if (!isPicture(state.choice)) answer.extra = state.choice;
  if (send) answer.send = send;
  return answer;
}

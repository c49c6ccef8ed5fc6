// A picture's camera metadata as the core reads it, and the lines, rows and tables the info panel
// shows of it. Labels stay English (the panel translates them); values come out ready to show.
// No view code.

import { t } from '../i18n';
import { tKey } from '../i18n/tKey';

export interface Gps {
  latitude: number;
  longitude: number;
  altitudeM: number | null;
}

export interface MetadataEntry {
  group: string;
  tag: string;
  value: string;
}

export interface Metadata {
  cameraMake: string | null;
  cameraModel: string | null;
  lens: string | null;
  exposureTime: string | null;
  fNumber: number | null;
  iso: number | null;
  focalLengthMm: number | null;
  focalLength35mm: number | null;
  exposureBiasEv: number | null;
  flash: string | null;
  whiteBalance: string | null;
  dateTaken: string | null;
  software: string | null;
  artist: string | null;
  copyright: string | null;
  description: string | null;
  // Horizontal and vertical.
  dpi: [number, number] | null;
  gps: Gps | null;
  entries: MetadataEntry[];
}

export interface EntryGroup {
  group: string;
  rows: Array<[string, string]>;
}

type Fields = Record<string, unknown>;

const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() !== '' ? v : null);
const number = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

function gpsOf(v: unknown): Gps | null {
  if (typeof v !== 'object' || v === null) return null;
  const { latitude, longitude, altitudeM } = v as Fields;
  const lat = number(latitude);
  const lon = number(longitude);
  return lat === null || lon === null ? null : { latitude: lat, longitude: lon, altitudeM: number(altitudeM) };
}

function dpiOf(v: unknown): [number, number] | null {
  if (!Array.isArray(v) || v.length !== 2) return null;
  const [x, y] = v.map(number);
  return x === null || y === null ? null : [x, y];
}

const isEntry = (v: unknown): v is MetadataEntry =>
  typeof v === 'object' && v !== null && ['group', 'tag', 'value'].every((k) => typeof (v as Fields)[k] === 'string');

// A field of a type the panel cannot show counts as missing; an answer that is no record at all is an error.
export function readMetadata(answer: unknown): Metadata {
  if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) throw new Error('the metadata answer is not readable');
  const a = answer as Fields;
  return {
    cameraMake: text(a.cameraMake), cameraModel: text(a.cameraModel), lens: text(a.lens), exposureTime: text(a.exposureTime),
    fNumber: number(a.fNumber), iso: number(a.iso), focalLengthMm: number(a.focalLengthMm), focalLength35mm: number(a.focalLength35mm),
    exposureBiasEv: number(a.exposureBiasEv), flash: text(a.flash), whiteBalance: text(a.whiteBalance), dateTaken: text(a.dateTaken),
    software: text(a.software), artist: text(a.artist), copyright: text(a.copyright), description: text(a.description),
    dpi: dpiOf(a.dpi), gps: gpsOf(a.gps), entries: Array.isArray(a.entries) ? a.entries.filter(isEntry) : [],
  };
}

// At most `places` decimals, trailing zeros dropped; never "-0".
function decimals(value: number, places: number): string {
  const scale = 10 ** places;
  const rounded = Math.round(value * scale) / scale;
  return String(rounded === 0 ? 0 : rounded);
}

// Makers often repeat their name in the model ("Canon" and "Canon EOS R5").
export function cameraName(m: Metadata): string | null {
  const { cameraMake: make, cameraModel: model } = m;
  if (make && model) return model.toLowerCase().startsWith(make.toLowerCase()) ? model : `${make} ${model}`;
  return make ?? model;
}

function focalLength(mm: number | null, mm35: number | null): string | null {
  const equivalent = mm35 === null ? null : t('{f35} mm eq.', { f35: Math.round(mm35) });
  if (mm === null) return equivalent;
  const own = `${decimals(mm, 1)} mm`;
  return equivalent === null || Math.round(mm) === Math.round(mm35!) ? own : `${own} (${equivalent})`;
}

export function exposureSummary(m: Metadata): string | null {
  const parts = [
    m.exposureTime,
    m.fNumber === null ? null : `f/${decimals(m.fNumber, 1)}`,
    m.iso === null ? null : `ISO ${m.iso}`,
    focalLength(m.focalLengthMm, m.focalLength35mm),
  ].filter((part): part is string => part !== null);
  return parts.length === 0 ? null : parts.join(' · ');
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::\d{2}(?:\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$/;

// The moment the camera wrote, in its own clock: never converted to the viewer's zone, whose offset
// would tell where the viewer is, not where the picture was taken.
export function dateTaken(value: string): string {
  const match = ISO_DATE.exec(value);
  if (!match) return value;
  const [, year, month, day, hour, minute, zone] = match;
  const monthName = MONTHS[Number(month) - 1];
  if (!monthName || Number(day) < 1 || Number(day) > 31 || Number(hour) > 23 || Number(minute) > 59) return value;
  const shown = `${Number(day)} ${monthName} ${year}, ${hour}:${minute}`;
  if (zone === undefined) return shown;
  if (zone === 'Z') return `${shown} (UTC)`;
  const digits = zone.slice(1).replace(':', '');
  return `${shown} (${zone[0]}${digits.slice(0, 2)}:${digits.slice(2)})`;
}

// The rows under the camera's name and exposure, each only when the file carries it.
export function cameraRows(m: Metadata): Array<[string, string]> {
  const rows: Array<[string, string | null]> = [
    [tKey('Date taken'), m.dateTaken === null ? null : dateTaken(m.dateTaken)],
    [tKey('Lens'), m.lens],
    [tKey('Exposure bias'), m.exposureBiasEv === null ? null : `${m.exposureBiasEv > 0 ? '+' : ''}${decimals(m.exposureBiasEv, 2)} EV`],
    [tKey('Flash'), m.flash],
    [tKey('White balance'), m.whiteBalance],
    [tKey('Resolution'), m.dpi === null ? null : `${decimals(m.dpi[0], 2)} × ${decimals(m.dpi[1], 2)} dpi`],
    [tKey('Software'), m.software],
    [tKey('Artist'), m.artist],
    [tKey('Copyright'), m.copyright],
    [tKey('Description'), m.description],
  ];
  return rows.filter((row): row is [string, string] => row[1] !== null);
}

export const isGpsEntry = (e: MetadataEntry): boolean => e.group.toUpperCase() === 'GPS' || e.tag.startsWith('GPS');

export const hasLocation = (m: Metadata): boolean => m.gps !== null || m.entries.some(isGpsEntry);

export function position(gps: Gps): string {
  const axis = (value: number, positive: string, negative: string) =>
    `${Math.abs(value).toFixed(4)}° ${value < 0 ? negative : positive}`;
  const place = `${axis(gps.latitude, 'N', 'S')}, ${axis(gps.longitude, 'E', 'W')}`;
  return gps.altitudeM === null ? place : `${place} · ${decimals(gps.altitudeM, 0)} m`;
}

// The entries by group in order of first appearance. While the location is hidden, every GPS entry
// is left out, and one "GPS" group, where the first of them stood, says how many there are.
export function entryGroups(entries: readonly MetadataEntry[], locationShown: boolean): EntryGroup[] {
  const groups = new Map<string, EntryGroup>();
  let hidden = 0;
  for (const entry of entries) {
    const hide = !locationShown && isGpsEntry(entry);
    const name = hide ? 'GPS' : entry.group;
    const group = groups.get(name) ?? { group: name, rows: [] };
    groups.set(name, group);
    if (hide) hidden += 1;
    else group.rows.push([entry.tag, entry.value]);
  }
  const gps = groups.get('GPS');
  if (hidden > 0 && gps) gps.rows = [[t('Location'), t('Hidden ({n} values)', { n: hidden })]];
  return [...groups.values()];
}

// Whether the panel has anything to show of the file's metadata at all.
export function isEmptyMetadata(m: Metadata): boolean {
  return cameraName(m) === null && exposureSummary(m) === null && cameraRows(m).length === 0 && !hasLocation(m) && m.entries.length === 0;
}

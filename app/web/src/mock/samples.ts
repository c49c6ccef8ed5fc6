// The sample files of the stand-in backend: a large generated picture, a folder of generated photos
// with two PDFs, a two-page PDF, an animated drawing and a video.

import type { JsonRecord } from '../backend/records';
import type { FolderEntry } from '../main/listing';

export const SAMPLE_FOLDER = '/Samples';
export const GENERATED_PICTURE = `${SAMPLE_FOLDER}/Generated 20000x15000.png`;
export const GENERATED_SIZE = { width: 20000, height: 15000 };
export const SAMPLE_PDF = `${SAMPLE_FOLDER}/Brochure.pdf`;
export const SAMPLE_ANIMATION = `${SAMPLE_FOLDER}/Drawing.gif`;
export const SAMPLE_VIDEO = `${SAMPLE_FOLDER}/Clip.mp4`;

const PHOTO_COUNT = 300;
// Fixed so that a listing reads the same on every load.
export const SAMPLE_TIME_MS = Date.UTC(2026, 0, 15, 9, 30);

// The stand-in lists its samples as the core lists a folder.
export type SampleEntry = FolderEntry;

function photo(index: number): SampleEntry {
  const name = `Photo ${String(index + 1).padStart(3, '0')}.jpg`;
  const landscape = index % 3 !== 2;
  return {
    path: `${SAMPLE_FOLDER}/${name}`,
    name,
    size: 1_800_000 + ((index * 7919) % 900_000),
    modifiedMs: SAMPLE_TIME_MS - index * 3_600_000,
    width: landscape ? 4032 : 3024,
    height: landscape ? 3024 : 4032,
  };
}

const pdfEntry = (path: string): SampleEntry => ({
  path, name: path.slice(path.lastIndexOf('/') + 1), size: 48_213, modifiedMs: SAMPLE_TIME_MS, width: null, height: null,
});

const mediaEntry = (path: string, size: number): SampleEntry => ({
  path, name: path.slice(path.lastIndexOf('/') + 1), size, modifiedMs: SAMPLE_TIME_MS, width: null, height: null,
});

// Names sort naturally as the core sorts them.
export const byName = (a: SampleEntry, b: SampleEntry) => a.name.localeCompare(b.name, 'en', { numeric: true, sensitivity: 'base' });

// The PDFs sort among the photos by their names.
export const SAMPLE_ENTRIES: readonly SampleEntry[] = [
  ...Array.from({ length: PHOTO_COUNT }, (_, i) => photo(i)),
  pdfEntry(SAMPLE_PDF),
  pdfEntry(`${SAMPLE_FOLDER}/Manual.pdf`),
  mediaEntry(SAMPLE_ANIMATION, 184_320),
  mediaEntry(SAMPLE_VIDEO, 2_400_000),
  {
    path: GENERATED_PICTURE, name: GENERATED_PICTURE.slice(SAMPLE_FOLDER.length + 1), size: 96_000_000,
    modifiedMs: SAMPLE_TIME_MS, width: GENERATED_SIZE.width, height: GENERATED_SIZE.height,
  },
].sort(byName);

export function sampleEntry(path: string): SampleEntry | undefined {
  return SAMPLE_ENTRIES.find((entry) => entry.path === path);
}

// The picture size of a path that is not a sample: the generated one's.
const NAMED_SIZE = /[ _-]([1-9][0-9]{0,5})x([1-9][0-9]{0,5})\.[a-z0-9]+$/i;

// A sample's own size; else the size a name such as "Bench 6000x4000.png" gives (up to 999999 pixels a
// side, so any size can be tried by name); else the generated picture's.
export function pictureSize(path: string) {
  // The animated drawing's picture is its first frame.
  if (path === SAMPLE_ANIMATION) return { width: ANIMATION.width, height: ANIMATION.height };
  const entry = sampleEntry(path);
  if (entry?.width && entry.height) return { width: entry.width, height: entry.height };
  const named = NAMED_SIZE.exec(path);
  return named ? { width: Number(named[1]), height: Number(named[2]) } : GENERATED_SIZE;
}

// A thumbnail as an SVG address: the entry's number on a gradient.
export function thumbnailAddress(index: number): string {
  const hue = (index * 37) % 360;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="120">` +
    `<defs><linearGradient id="g" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},70%,60%)"/>` +
    `<stop offset="1" stop-color="hsl(${(hue + 60) % 360},70%,35%)"/></linearGradient></defs>` +
    `<rect width="160" height="120" fill="url(#g)"/>` +
    `<text x="80" y="68" font-family="sans-serif" font-size="28" fill="#fff" text-anchor="middle">${index + 1}</text></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

export function sampleMetadata(path: string): JsonRecord {
  const photoTaken = sampleEntry(path)?.name.startsWith('Photo');
  return {
    cameraMake: photoTaken ? 'Lorvane' : null, cameraModel: photoTaken ? 'Sample Camera' : null,
    lens: photoTaken ? '24mm f/1.8' : null, exposureTime: photoTaken ? '1/250 s' : null,
    fNumber: photoTaken ? 1.8 : null, iso: photoTaken ? 100 : null, focalLengthMm: photoTaken ? 24 : null,
    focalLength35mm: photoTaken ? 26 : null, exposureBiasEv: null, flash: photoTaken ? 'Did not fire' : null,
    whiteBalance: photoTaken ? 'Auto' : null, dateTaken: photoTaken ? '2026-01-15T09:30:00+01:00' : null,
    orientation: 1, gps: photoTaken ? { latitude: 47.3769, longitude: 8.5417, altitudeM: 408 } : null,
    software: 'Lorvane sample', artist: null, copyright: null, description: null, dpi: [72, 72],
    entries: [{ group: 'Image', tag: 'Software', value: 'Lorvane sample' }],
  };
}

// A valid PDF of two A4 pages, each with its page number in large type.
export function samplePdf(): Uint8Array {
  const page = (n: number) => `BT /F1 48 Tf 72 720 Td (Page ${n}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>',
    `<< /Length ${page(1).length} >>\nstream\n${page(1)}\nendstream`,
    `<< /Length ${page(2).length} >>\nstream\n${page(2)}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let text = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = text.length;
    text += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  text += offsets.map((at) => `${String(at).padStart(10, '0')} 00000 n \n`).join('');
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(text);
}

// Delays as GIFs carry them: from the shortest most viewers honour (20 ms) to a held frame.
export const ANIMATION = { width: 320, height: 240, frames: 12, delays: [20, 40, 60, 80, 100, 20, 30, 50, 70, 90, 160, 500] };

// Frame i of the animated drawing: a dot circling on white.
export function animationFrame(index: number): Uint8Array {
  const { width, height, frames } = ANIMATION;
  const rgba = new Uint8Array(width * height * 4).fill(255);
  const angle = (2 * Math.PI * index) / frames;
  const cx = width / 2 + 80 * Math.cos(angle);
  const cy = height / 2 + 80 * Math.sin(angle);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if ((x - cx) ** 2 + (y - cy) ** 2 <= 400) rgba.set([220, 60, 40, 255], (y * width + x) * 4);
    }
  }
  return rgba;
}

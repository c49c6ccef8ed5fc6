// File sizes as the export sheet shows them: decimal units (1 KB = 1000 bytes) in the user's locale,
// bytes and kilobytes as whole numbers, megabytes and gigabytes with one decimal.

const UNITS = [
  { unit: 'byte', digits: 0 },
  { unit: 'kilobyte', digits: 0 },
  { unit: 'megabyte', digits: 1 },
  { unit: 'gigabyte', digits: 1 },
] as const;

function unitFormat(locale: string, unit: string, digits: number, display: 'short' | 'narrow'): Intl.NumberFormat {
  return new Intl.NumberFormat(locale, {
    style: 'unit', unit, unitDisplay: display, minimumFractionDigits: digits, maximumFractionDigits: digits,
  });
}

// The short byte unit is a word in several locales ("512 byte"), the narrow one drops the space the
// other units keep ("512B"): bytes take the kilobyte pattern with the narrow byte symbol.
function bytesText(bytes: number, locale: string): string {
  const symbol = unitFormat(locale, 'byte', 0, 'narrow').formatToParts(bytes).find((p) => p.type === 'unit')?.value ?? 'B';
  return unitFormat(locale, 'kilobyte', 0, 'short').formatToParts(bytes)
    .map((part) => (part.type === 'unit' ? symbol : part.value)).join('');
}

export function decimalSize(bytes: number, locale: string): string {
  let step = 0;
  let value = Math.max(0, bytes);
  // Decided on the shown value, so 999,600 bytes read "1.0 MB" rather than "1,000 KB".
  while (step < UNITS.length - 1) {
    const scale = 10 ** UNITS[step].digits;
    if (Math.round(value * scale) / scale < 1000) break;
    value /= 1000;
    step += 1;
  }
  if (step === 0) return bytesText(Math.round(value), locale);
  const { unit, digits } = UNITS[step];
  return unitFormat(locale, unit, digits, 'short').format(value).replace('kB', 'KB');
}

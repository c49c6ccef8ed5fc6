import { describe, expect, it } from 'vitest';
import {
  cameraName, cameraRows, dateTaken, entryGroups, exposureSummary, isEmptyMetadata, position, readMetadata, type Metadata,
} from './metadata';

const NOTHING = readMetadata({});
const with_ = (fields: Partial<Metadata>): Metadata => ({ ...NOTHING, ...fields });

describe('date taken', () => {
  it.each([
    ['2024-03-05T14:07:09+01:00', '5 Mar 2024, 14:07 (+01:00)'],
    ['2024-12-25T09:05:00-05:30', '25 Dec 2024, 09:05 (-05:30)'],
    ['2024-03-05T14:07:09Z', '5 Mar 2024, 14:07 (UTC)'],
    ['2024-03-05T14:07:09', '5 Mar 2024, 14:07'],
    ['2024-03-05T14:07', '5 Mar 2024, 14:07'],
    ['2024-03-05T14:07:09.250+0100', '5 Mar 2024, 14:07 (+01:00)'],
    // The camera's clock at a leap second.
    ['2016-12-31T23:59:60Z', '31 Dec 2016, 23:59 (UTC)'],
    // Forms other than ISO, and impossible dates, as they stand.
    ['2023:01:02 03:04:05', '2023:01:02 03:04:05'],
    ['2024-03-05 14:07:09', '2024-03-05 14:07:09'],
    ['2024-13-05T14:07:09', '2024-13-05T14:07:09'],
    ['2024-03-05T24:07:09', '2024-03-05T24:07:09'],
    ['2024-03-05T14:07:09+01:00 (Paris)', '2024-03-05T14:07:09+01:00 (Paris)'],
    ['yesterday', 'yesterday'],
  ])('%s reads %s', (value, shown) => {
    expect(dateTaken(value)).toBe(shown);
  });
});

describe('camera name', () => {
  it.each([
    ['Canon', 'Canon EOS R5', 'Canon EOS R5'],
    ['NIKON', 'nikon Z 6', 'nikon Z 6'],
    ['FUJIFILM', 'X-T4', 'FUJIFILM X-T4'],
    ['Apple', null, 'Apple'],
    [null, 'X100V', 'X100V'],
    [null, null, null],
  ])('make %s and model %s name %s', (cameraMake, cameraModel, name) => {
    expect(cameraName(with_({ cameraMake, cameraModel }))).toBe(name);
  });
});

describe('exposure summary', () => {
  it.each<[Partial<Metadata>, string | null]>([
    [{ exposureTime: '1/250 s', fNumber: 1.8, iso: 100, focalLengthMm: 24, focalLength35mm: 26 }, '1/250 s · f/1.8 · ISO 100 · 24 mm (26 mm eq.)'],
    [{ fNumber: 2, focalLengthMm: 50, focalLength35mm: 50 }, 'f/2 · 50 mm'],
    [{ fNumber: 5.66, focalLengthMm: 4.25, focalLength35mm: 26 }, 'f/5.7 · 4.3 mm (26 mm eq.)'],
    // Equal once rounded: the equivalent says nothing new.
    [{ focalLengthMm: 49.6, focalLength35mm: 50 }, '49.6 mm'],
    [{ focalLength35mm: 28 }, '28 mm eq.'],
    [{ exposureTime: '2 s' }, '2 s'],
    [{}, null],
  ])('%j reads %s', (fields, summary) => {
    expect(exposureSummary(with_(fields))).toBe(summary);
  });
});

it('lists only the rows the file carries, in their order and forms', () => {
  const m = with_({
    description: 'Harbour', exposureBiasEv: -0.6666, dateTaken: '2023:01:02 03:04:05', flash: 'Did not fire', dpi: [72, 299.996],
  });
  expect(cameraRows(m)).toEqual([
    ['Date taken', '2023:01:02 03:04:05'], ['Exposure bias', '-0.67 EV'], ['Flash', 'Did not fire'],
    ['Resolution', '72 × 300 dpi'], ['Description', 'Harbour'],
  ]);
  expect(cameraRows(with_({ exposureBiasEv: 1 / 3 }))).toEqual([['Exposure bias', '+0.33 EV']]);
  expect(cameraRows(with_({ exposureBiasEv: 0 }))).toEqual([['Exposure bias', '0 EV']]);
});

it.each([
  [{ latitude: 47.37694, longitude: 8.54166, altitudeM: 408.4 }, '47.3769° N, 8.5417° E · 408 m'],
  [{ latitude: -33.85678, longitude: -70.64827, altitudeM: null }, '33.8568° S, 70.6483° W'],
  [{ latitude: 0, longitude: 0, altitudeM: -0.4 }, '0.0000° N, 0.0000° E · 0 m'],
])('the position %j reads %s', (gps, shown) => {
  expect(position(gps)).toBe(shown);
});

describe('all metadata', () => {
  const entries = [
    { group: 'Image', tag: 'Make', value: 'Canon' },
    { group: 'GPS', tag: 'GPSLatitude', value: '47/1 22/1 37/1' },
    { group: 'Photo', tag: 'ISOSpeedRatings', value: '100' },
    { group: 'Image', tag: 'GPSTag', value: '512' },
    { group: 'gps', tag: 'GPSAltitude', value: '408/1' },
  ];

  it('groups the entries in order of first appearance', () => {
    expect(entryGroups(entries, true)).toEqual([
      { group: 'Image', rows: [['Make', 'Canon'], ['GPSTag', '512']] },
      { group: 'GPS', rows: [['GPSLatitude', '47/1 22/1 37/1']] },
      { group: 'Photo', rows: [['ISOSpeedRatings', '100']] },
      { group: 'gps', rows: [['GPSAltitude', '408/1']] },
    ]);
  });

  it('counts every GPS entry, whatever its group, in one hidden GPS group', () => {
    expect(entryGroups(entries, false)).toEqual([
      { group: 'Image', rows: [['Make', 'Canon']] },
      { group: 'GPS', rows: [['Location', 'Hidden (3 values)']] },
      { group: 'Photo', rows: [['ISOSpeedRatings', '100']] },
    ]);
  });
});

describe('reading the answer', () => {
  it('keeps what it can show and drops fields of another type', () => {
    const m = readMetadata({
      cameraMake: 'Canon', cameraModel: '', iso: '100', fNumber: 2.8, dpi: [72], gps: { latitude: 1, longitude: 'east', altitudeM: null },
      entries: [{ group: 'Image', tag: 'Make', value: 'Canon' }, { group: 'Image', tag: 'Orientation', value: 1 }, null],
    });
    expect(m).toMatchObject({ cameraMake: 'Canon', cameraModel: null, iso: null, fNumber: 2.8, dpi: null, gps: null });
    expect(m.entries).toEqual([{ group: 'Image', tag: 'Make', value: 'Canon' }]);
  });

  it('refuses an answer that is no record', () => {
    expect(() => readMetadata(null)).toThrow('the metadata answer is not readable');
    expect(() => readMetadata([])).toThrow('the metadata answer is not readable');
  });

  it.each<[Partial<Metadata>, boolean]>([
    [{}, true],
    [{ entries: [{ group: 'Interop', tag: 'InteroperabilityIndex', value: 'R98' }] }, false],
    [{ gps: { latitude: 1, longitude: 2, altitudeM: null } }, false],
    [{ software: 'GIMP' }, false],
    [{ iso: 200 }, false],
  ])('%j is empty: %s', (fields, empty) => {
    expect(isEmptyMetadata(with_(fields))).toBe(empty);
  });
});

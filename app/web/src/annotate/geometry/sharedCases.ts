// The geometry cases the core's tests read too, so that both sides are held to the same numbers.

import { readFileSync } from 'node:fs';

const FOLDER = new URL('../../../../../tests/fixtures/annotations/geometry/', import.meta.url);

export const readSharedCases = <T>(name: string): T[] => JSON.parse(readFileSync(new URL(name, FOLDER), 'utf8')) as T[];

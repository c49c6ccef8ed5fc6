export const KEYS_FILE: string;
export function menuLabels(source: string): string[];
export function extractKeys(): { keys: string[]; problems: string[] };
export function keysFileText(keys: readonly string[]): string;

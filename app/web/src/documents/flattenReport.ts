// The core's answer after flattening a picture to a file or to the clipboard. It is read field by
// field: what the core left out or mistyped is taken from what was asked.

import { t } from '../i18n';

export interface FlattenReport {
  bytes: number;
  width: number;
  height: number;
  warnings: string[];
  redactionsVerified: boolean;
}

export function reportOf(answer: unknown, asked: { width: number; height: number }): FlattenReport {
  const r = (answer !== null && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const count = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : fallback);
  return {
    bytes: count(r.bytes, 0),
    width: count(r.width, asked.width),
    height: count(r.height, asked.height),
    warnings: Array.isArray(r.warnings) ? r.warnings.map(String) : [],
    redactionsVerified: r.redactionsVerified !== false,
  };
}

// The detail lines a toast gives after a flatten: the core's warnings, then whether the redactions
// could not be checked.
export const reportDetails = (report: FlattenReport): string[] =>
  [...report.warnings, ...(report.redactionsVerified ? [] : [t('Redactions NOT verified')])];

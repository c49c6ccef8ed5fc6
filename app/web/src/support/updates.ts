// The update check's timing and the download's progress.

export const LAST_CHECK_KEY = 'lv.update.lastCheck';
export const CHECK_INTERVAL_MS = 86_400_000;
export const AUTO_CHECK_DELAY_MS = 20_000;

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
}

export function isUpdateInfo(value: unknown): value is UpdateInfo {
  if (typeof value !== 'object' || value === null) return false;
  const { version, currentVersion, notes } = value as Record<string, unknown>;
  return typeof version === 'string' && typeof currentVersion === 'string' && (notes === undefined || notes === null || typeof notes === 'string');
}

// Every window runs the check; the time all of them share keeps it to one a day. A time in the future
// comes from a clock set back and would stop checks for as long.
export function checkDue(stored: string | null, now: number): boolean {
  const last = stored === null ? NaN : Number(stored);
  return !Number.isFinite(last) || now - last >= CHECK_INTERVAL_MS || last > now;
}

export function progressPercent(progress: unknown): number | null {
  const { downloaded, total } = (progress ?? {}) as Record<string, unknown>;
  if (typeof total !== 'number' || !(total > 0) || typeof downloaded !== 'number') return null;
  return Math.min(100, Math.max(0, Math.round((downloaded / total) * 100)));
}

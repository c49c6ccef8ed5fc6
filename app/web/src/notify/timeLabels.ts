// The time labels of the notification center: which entries carry one, and what it reads.

export const LABEL_GAP_MS = 600_000;
const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

const capitalised = (text: string) => text.charAt(0).toLocaleUpperCase() + text.slice(1);

// `times` newest first, as a group lists them: the first entry is labelled, and every entry more than
// ten minutes away from the one above it.
export function labelledTimes(times: readonly number[]): boolean[] {
  return times.map((time, index) => index === 0 || Math.abs(times[index - 1] - time) > LABEL_GAP_MS);
}

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

export function timeLabel(time: number, now: number, locale: string): string {
  const relative = new Intl.RelativeTimeFormat(locale, { numeric: 'auto', style: 'short' });
  const age = now - time;
  if (age < MINUTE_MS) return capitalised(relative.format(0, 'second'));
  if (age < HOUR_MS) return capitalised(relative.format(-Math.floor(age / MINUTE_MS), 'minute'));
  const at = new Date(time);
  const today = new Date(now);
  const clock = at.toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' });
  if (sameDay(at, today)) return clock;
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (sameDay(at, yesterday)) return `${capitalised(relative.format(-1, 'day'))} ${clock}`;
  return at.toLocaleString(locale, {
    month: 'short',
    day: 'numeric',
    ...(at.getFullYear() === today.getFullYear() ? {} : { year: 'numeric' }),
    hour: 'numeric',
    minute: '2-digit',
  });
}

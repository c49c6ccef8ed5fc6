// The page's own failures go to the core's log: a view that broke leaves its trace there even when
// nobody saw it.

export function describeFailure(value: unknown): string {
  if (value instanceof Error) return value.stack || `${value.name}: ${value.message}`;
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

let installed = false;

// Once per page, however many times the window's support layer starts.
export function logScriptErrors(log: (message: string) => Promise<void>, target: Window = window): void {
  if (installed) return;
  installed = true;
  const send = (message: string) => void log(message).catch(() => undefined);
  target.addEventListener('error', (e) => send(`${describeFailure(e.error ?? e.message)} (${e.filename}:${e.lineno}:${e.colno})`));
  target.addEventListener('unhandledrejection', (e) => send(`unhandled rejection: ${describeFailure(e.reason)}`));
}

// A failed command as every view sees it: the core's `CmdError` {code, message}.

export interface CommandError {
  code: string;
  message: string;
}

// Turns anything caught into a CommandError: an object with a message keeps its code (or gets
// "error"), anything else becomes code "error" with the value as text.
export function normaliseError(caught: unknown): CommandError {
  if (typeof caught === 'object' && caught !== null && 'message' in caught) {
    const { code, message } = caught as { code?: unknown; message: unknown };
    return { code: code === undefined || code === null ? 'error' : String(code), message: String(message) };
  }
  return { code: 'error', message: String(caught) };
}

export function ioError(message: string): CommandError {
  return { code: 'io', message };
}

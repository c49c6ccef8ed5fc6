// A failed command as every view sees it: the core's `CmdError` {code, message}.

import type { TranslateValues } from '../i18n/localiser';
import { tKey } from '../i18n/tKey';

export interface CommandError {
  code: string;
  message: string;
}

// One English sentence of what went wrong, translated when shown with its values filled in afterwards.
export interface SentencePiece {
  text: string;
  values?: TranslateValues;
}

// A failure as the window tells it: the command's error, and the sentences that say in plain words
// what happened to which file. Without sentences the error is shown as it came.
export interface ReportedError extends CommandError {
  sentence?: readonly SentencePiece[];
}

// The core's engines start their texts with their kind of failure ("io error: …", "unsupported format:
// …"), which the code already says. One word may follow the code's own words; more would be the message.
function withoutCodePrefix(code: string, message: string): string {
  const words = code.split('_').join(' ').replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const rest = message.replace(new RegExp(`^${words}(?: [a-z]+)?: `, 'i'), '');
  return rest.trim() === '' ? message : rest;
}

// Turns anything caught into a CommandError: an object with a message keeps its code (or gets
// "error"), anything else becomes code "error" with the value as text.
export function normaliseError(caught: unknown): CommandError {
  if (typeof caught === 'object' && caught !== null && 'message' in caught) {
    const { code, message } = caught as { code?: unknown; message: unknown };
    const known = code === undefined || code === null ? 'error' : String(code);
    return { code: known, message: withoutCodePrefix(known, String(message)) };
  }
  return { code: 'error', message: String(caught) };
}

export function ioError(message: string): CommandError {
  return { code: 'io', message };
}

// What the codes of a file that failed to open mean to its user; other codes say nothing a user could act on.
const FILE_REASONS: Readonly<Record<string, string>> = {
  not_found: tKey('The file is no longer there.'),
  unsupported: tKey('Its format is not supported.'),
  decode_failed: tKey('The file is damaged or incomplete.'),
  too_large: tKey('The picture is too large to open.'),
  io: tKey('The file could not be read.'),
  invalid: tKey('Its contents could not be read.'),
};

// "“{name}” could not be opened." followed by why, when the code tells.
export function notOpenedSentence(name: string, error: CommandError): SentencePiece[] {
  const reason = FILE_REASONS[error.code];
  return [{ text: tKey('“{name}” could not be opened.'), values: { name } }, ...(reason ? [{ text: reason }] : [])];
}

// Opening a PDF from its bytes, asking for a password as often as the user keeps trying.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import { documentOptions, pdfLibrary, pdfWorker, type PdfLib } from './pdfLibrary';
import { tKey } from '../i18n/tKey';

// The user closed the password sheet: nothing opens and nothing is reported.
export class PdfPasswordCancelled extends Error {
  constructor() {
    super('password cancelled');
    this.name = 'PdfPasswordCancelled';
  }
}

// `wrong` is true when the password given last time did not open the file.
export type AskPassword = (wrong: boolean) => Promise<string | null>;

// PDF.js's answer to a password callback: 2 means the last one was wrong (PasswordResponses).
const INCORRECT_PASSWORD = 2;

// `lib`: another build of PDF.js (Node's), which then runs its own worker.
export async function loadPdf(bytes: Uint8Array | ArrayBuffer, ask?: AskPassword, lib?: PdfLib): Promise<PDFDocumentProxy> {
  const [pdfjs, worker] = lib ? [lib, undefined] : await Promise.all([pdfLibrary(), pdfWorker()]);
  // PDF.js hands the bytes over to its worker, which leaves the caller's buffer empty.
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const task = pdfjs.getDocument({ ...documentOptions(), data, worker });
  let cancelled = false;
  if (ask) {
    task.onPassword = (answer: (password: string) => void, reason: number) => {
      void ask(reason === INCORRECT_PASSWORD).then((password) => {
        if (password !== null) answer(password);
        else {
          cancelled = true;
          void task.destroy();
        }
      }, () => void task.destroy());
    };
  }
  try {
    return await task.promise;
  } catch (caught) {
    if (cancelled) throw new PdfPasswordCancelled();
    throw caught;
  }
}

const PROBLEMS: Record<string, string> = {
  InvalidPDFException: tKey('The file is damaged or is not a PDF.'),
  MissingPDFException: tKey('The file could not be found.'),
  PasswordException: tKey('The password is needed to open it.'),
};

// The sentence the "could not be opened" notice gives for PDF.js's own failures (to be translated).
export function pdfOpenProblem(caught: unknown): string | null {
  const name = (caught as { name?: unknown } | null)?.name;
  return typeof name === 'string' ? PROBLEMS[name] ?? null : null;
}

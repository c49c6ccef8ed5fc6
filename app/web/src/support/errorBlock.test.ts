import { describe, expect, it } from 'vitest';
import { errorBlock, withBlock } from './errorBlock';

const german: Record<string, string> = {
  'This error was shown:': 'Dieser Fehler wurde angezeigt:',
  'Copy failed': 'Kopieren fehlgeschlagen',
};
const inGerman = (english: string) => german[english] ?? english;
const inEnglish = (english: string) => english;

describe('the block that tells which error was shown', () => {
  it('quotes the error as shown, with the English beside a translation, line breaks joined', () => {
    expect(errorBlock('Copy failed', 'no clipboard\nowner gone', inGerman)).toBe(
      'Dieser Fehler wurde angezeigt:\nKopieren fehlgeschlagen\nno clipboard\nowner gone\n(Copy failed — no clipboard — owner gone)\n\n',
    );
  });

  it('has no English repeat when nothing was translated, and no empty detail line', () => {
    expect(errorBlock('io', undefined, inEnglish)).toBe('This error was shown:\nio\n\n');
    expect(errorBlock('io', '', inGerman)).toBe('Dieser Fehler wurde angezeigt:\nio\n\n');
  });

  it('becomes a blank message, follows a written one after a blank line, and stands there once', () => {
    const block = errorBlock('io', 'disk full', inEnglish);
    expect(withBlock('  \n', block)).toBe(block);
    const message = withBlock('It happened on save.', block);
    expect(message).toBe(`It happened on save.\n\n${block}`);
    expect(withBlock(message, block)).toBe(message);
    const other = errorBlock('io', 'disk gone', inEnglish);
    expect(withBlock(message, other)).toBe(`${message}\n\n${other}`);
  });
});

// A failure the notification center showed, put into a bug report as the user saw it, with the English
// wording beside a translation so that the team can read it.

import { tKey } from '../i18n/tKey';

export function errorBlock(text: string, detail: string | undefined, translate: (english: string) => string): string {
  const english = [text, detail].filter((part): part is string => part !== undefined && part !== '');
  const shown = english.map(translate);
  const lines = [translate(tKey('This error was shown:')), shown.join('\n')];
  if (shown.some((line, i) => line !== english[i])) lines.push(`(${english.join('\n').replace(/\n/g, ' — ')})`);
  return `${lines.join('\n')}\n\n`;
}

// The same error reported twice stands in the message once.
export function withBlock(message: string, block: string): string {
  if (message.trim() === '') return block;
  return message.includes(block) ? message : `${message}\n\n${block}`;
}

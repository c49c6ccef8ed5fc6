// The studio channels: the recording windows address each other by label through the shell's events.
// Sending does nothing outside the desktop shell, and a failed send is dropped: the receiver keeps
// its last state and the next change or hello brings it up to date.

import type { Backend } from '../backend/client';
import type { Json } from '../backend/records';

export type StudioLink = Pick<Backend, 'emitTo' | 'listenHere'>;

export const BAR = 'rec-bar';
export const DRAW = 'rec-draw';
export const CHROME = 'rec-ui';
export const CAMERA = 'rec-camera';

export type HelloLabel = typeof DRAW | typeof CHROME | typeof CAMERA;

export const HELLO_EVERY_MS = 300;
export const HELLO_FOR_MS = 10_000;

// The first message from the bar that shows a window the bar has heard it.
export const HELLO_ANSWER: Readonly<Record<HelloLabel, string>> = {
  [DRAW]: 'studio-style',
  [CHROME]: 'studio-draw',
  [CAMERA]: 'studio-style',
};

export function send(link: StudioLink, label: string, event: string, payload: Json = null): void {
  link.emitTo(label, event, payload).catch(() => undefined);
}

// Says "studio-hello" to the bar now and every 300 ms until the bar's first answer arrives, for at most
// 10 s; the answer is the way to stop early (the window closing).
export function sayHello(link: StudioLink, label: HelloLabel): () => void {
  let sent = 0;
  let unlisten: (() => void) | null = null;
  let done = false;
  const timer = setInterval(hello, HELLO_EVERY_MS);
  const stop = () => {
    done = true;
    clearInterval(timer);
    unlisten?.();
  };
  link.listenHere(HELLO_ANSWER[label], stop).then((off) => (done ? off() : (unlisten = off)), () => undefined);
  function hello(): void {
    if (sent * HELLO_EVERY_MS >= HELLO_FOR_MS) return stop();
    sent += 1;
    send(link, BAR, 'studio-hello', { label });
  }
  hello();
  return stop;
}

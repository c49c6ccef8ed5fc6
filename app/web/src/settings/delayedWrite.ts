// A value that changes many times a second (a slider being dragged) is written once it rests: each
// change restarts the wait, and `flush` writes a waiting value at once, for a sheet that closes before
// the wait is over.

export interface DelayedWrite<T> {
  schedule(value: T): void;
  flush(): void;
}

export function delayedWrite<T>(write: (value: T) => void, delayMs: number): DelayedWrite<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: { value: T } | null = null;
  const flush = () => {
    clearTimeout(timer);
    if (pending === null) return;
    const { value } = pending;
    pending = null;
    write(value);
  };
  return {
    schedule(value) {
      clearTimeout(timer);
      pending = { value };
      timer = setTimeout(flush, delayMs);
    },
    flush,
  };
}

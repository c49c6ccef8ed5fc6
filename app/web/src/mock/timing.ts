// The clock of the stand-in backend, replaceable so that tests run its simulations at once.

export interface Clock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

export const realClock: Clock = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export const pause = (clock: Clock, ms: number) => new Promise<void>((done) => clock.setTimeout(done, ms));

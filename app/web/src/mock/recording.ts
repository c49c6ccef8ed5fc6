// A simulated screen recording: it runs from `record_screen` until stopped or cancelled, tells every
// window its phase, and saves a sample video.

import type { EventSink } from './events';
import type { Clock } from './timing';

export interface RecordStatusPayload {
  phase: string;
  recordedMs: number;
  canPause: boolean;
}

export class RecordingSimulator {
  private take: {
    startedMs: number;
    pausedMs: number;
    pausedAt: number | null;
    finish: (path: string | null) => void;
    fail: (error: unknown) => void;
  } | null = null;
  private count = 0;

  constructor(
    private readonly events: EventSink,
    private readonly clock: Clock,
    // Opens the recording windows when a take starts, closes them when it ends.
    private readonly windows: (open: boolean) => void = () => undefined,
  ) {}

  start(): Promise<string | null> {
    if (this.take) return Promise.reject({ code: 'busy', message: 'a recording is already running' });
    return new Promise((finish, fail) => {
      this.take = { startedMs: this.clock.now(), pausedMs: 0, pausedAt: null, finish, fail };
      this.announce('recording');
      this.windows(true);
    });
  }

  status(): RecordStatusPayload | null {
    if (!this.take) return null;
    return this.payload(this.take.pausedAt === null ? 'recording' : 'paused');
  }

  pause(paused: boolean): void {
    const take = this.take;
    if (!take || paused === (take.pausedAt !== null)) return;
    if (paused) take.pausedAt = this.clock.now();
    else {
      take.pausedMs += this.clock.now() - (take.pausedAt as number);
      take.pausedAt = null;
    }
    this.announce(paused ? 'paused' : 'recording');
  }

  stop(): void {
    const take = this.take;
    if (!take) return;
    this.announce('stopping');
    this.take = null;
    this.windows(false);
    this.count += 1;
    take.finish(`/Movies/Recording ${this.count}.mp4`);
  }

  cancel(): void {
    const take = this.take;
    if (!take) return;
    this.take = null;
    this.windows(false);
    take.fail({ code: 'cancelled', message: 'recording cancelled' });
  }

  private recordedMs(): number {
    const take = this.take!;
    const end = take.pausedAt ?? this.clock.now();
    return end - take.startedMs - take.pausedMs;
  }

  private payload(phase: string): RecordStatusPayload {
    return { phase, recordedMs: this.recordedMs(), canPause: true };
  }

  private announce(phase: string): void {
    this.events.emit('record-state', this.payload(phase));
  }
}

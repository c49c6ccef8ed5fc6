// The take as the recording windows show it: the core's last status, the user's last action shown at
// once until the core answers, and the recorded time running on from the status while it records.

import type { Backend } from '../backend/client';

export type RecordPhase = 'recording' | 'pausing' | 'paused' | 'resuming' | 'stopping';

export interface RecordStatus {
  phase: RecordPhase;
  recordedMs: number;
  canPause: boolean;
}

export type RecordingCalls = Pick<Backend, 'recordStatus' | 'onRecordState' | 'stopRecording' | 'cancelRecording' | 'pauseRecording'>;

const PHASES: readonly RecordPhase[] = ['recording', 'pausing', 'paused', 'resuming', 'stopping'];

// A status the core sent, or null when the payload is not one.
export function readRecordStatus(value: unknown): RecordStatus | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (!PHASES.includes(v.phase as RecordPhase) || typeof v.recordedMs !== 'number' || !Number.isFinite(v.recordedMs)) return null;
  return { phase: v.phase as RecordPhase, recordedMs: v.recordedMs, canPause: v.canPause === true };
}

// Whole seconds, as m:ss below an hour and h:mm:ss from one hour on.
export function recordTimeText(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const s = String(whole % 60).padStart(2, '0');
  const minutes = Math.floor(whole / 60);
  if (minutes < 60) return `${minutes}:${s}`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${s}`;
}

export class RecordingState {
  private status: RecordStatus = { phase: 'paused', recordedMs: 0, canPause: true };
  private stamp: number;
  private pending: RecordPhase | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: RecordingCalls, private readonly now: () => number = () => performance.now()) {
    this.stamp = now();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }

  // Listens to the core and asks it once; the answer is the way to stop listening.
  async start(): Promise<() => void> {
    const unlisten = await this.calls.onRecordState((payload) => this.receive(payload));
    this.calls.recordStatus().then((answer) => this.receive(answer), () => undefined);
    return unlisten;
  }

  receive(payload: unknown): void {
    const status = readRecordStatus(payload);
    if (!status) return;
    this.status = status;
    this.stamp = this.now();
    this.pending = null;
    this.changed();
  }

  get phase(): RecordPhase {
    if (this.status.phase === 'stopping') return 'stopping';
    return this.pending ?? this.status.phase;
  }

  get canPause(): boolean {
    return this.status.canPause;
  }

  private recordedMs(): number {
    const running = this.status.phase === 'recording' ? Math.max(0, this.now() - this.stamp) : 0;
    return this.status.recordedMs + running;
  }

  get seconds(): number {
    return this.recordedMs() / 1000;
  }

  stop(): void {
    this.status = { ...this.status, phase: 'stopping', recordedMs: this.recordedMs() };
    this.stamp = this.now();
    this.pending = 'stopping';
    this.changed();
    void this.calls.stopRecording().catch(() => undefined);
  }

  discard(): void {
    this.pending = 'stopping';
    this.changed();
    void this.calls.cancelRecording().catch(() => undefined);
  }

  togglePause(): void {
    const pause = this.phase === 'recording' || this.phase === 'resuming';
    this.pending = pause ? 'pausing' : 'resuming';
    this.changed();
    this.calls.pauseRecording(pause).catch(() => {
      this.pending = null;
      this.changed();
    });
  }
}

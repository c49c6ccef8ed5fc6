import { describe, expect, it, vi } from 'vitest';
import { RecordingState, recordTimeText, type RecordingCalls } from './recordingState';

describe('the recorded time as text', () => {
  it.each([
    [0, '0:00'], [59, '0:59'], [59.99, '0:59'], [61, '1:01'], [3599, '59:59'], [3600, '1:00:00'], [3605, '1:00:05'],
    [36_000 + 62, '10:01:02'], [-4, '0:00'], [Number.NaN, '0:00'],
  ])('%s s reads %s', (seconds, text) => expect(recordTimeText(seconds)).toBe(text));
});

function setUp(pause: RecordingCalls['pauseRecording'] = vi.fn(async () => undefined)) {
  let now = 10_000;
  let state: ((payload: unknown) => void) | null = null;
  const calls = {
    recordStatus: vi.fn(async () => ({ phase: 'recording', recordedMs: 3_600_000, canPause: true })),
    onRecordState: vi.fn(async (take: (payload: unknown) => void) => ((state = take), () => undefined)),
    stopRecording: vi.fn(async () => undefined),
    cancelRecording: vi.fn(async () => undefined),
    pauseRecording: pause,
  } as unknown as RecordingCalls;
  const recording = new RecordingState(calls, () => now);
  return { recording, calls, send: (payload: unknown) => state!(payload), advance: (ms: number) => void (now += ms) };
}

describe('the recording state', () => {
  it('runs on from the last status while recording, and stands still while paused', async () => {
    const { recording, send, advance } = setUp();
    await recording.start();
    await Promise.resolve();
    advance(5_000);
    expect(recordTimeText(recording.seconds)).toBe('1:00:05');
    send({ phase: 'paused', recordedMs: 59_000, canPause: true });
    advance(30_000);
    expect([recording.phase, recordTimeText(recording.seconds)]).toEqual(['paused', '0:59']);
  });

  it('starts paused at nothing recorded and ignores payloads that are not a status', async () => {
    const { recording, send, calls } = setUp();
    (calls.recordStatus as ReturnType<typeof vi.fn>).mockResolvedValue(null);
    await recording.start();
    send({ phase: 'dancing', recordedMs: 5 });
    send(null);
    expect([recording.phase, recording.seconds, recording.canPause]).toEqual(['paused', 0, true]);
  });

  it('shows stopping at once, with the time frozen, before the core confirms', async () => {
    const { recording, calls, send, advance } = setUp();
    await recording.start();
    send({ phase: 'recording', recordedMs: 2_000, canPause: true });
    advance(1_000);
    recording.stop();
    advance(10_000);
    expect([recording.phase, recording.seconds]).toEqual(['stopping', 3]);
    expect(calls.stopRecording).toHaveBeenCalled();
    send({ phase: 'stopping', recordedMs: 3_050, canPause: true });
    expect(recording.phase).toBe('stopping');
  });

  it('shows pausing until the core answers, and the last phase again when the pause is refused', async () => {
    let refuse: (reason: unknown) => void = () => undefined;
    const pause = vi.fn(() => new Promise<void>((_done, fail) => void (refuse = fail)));
    const { recording, send } = setUp(pause);
    await recording.start();
    send({ phase: 'recording', recordedMs: 0, canPause: true });
    recording.togglePause();
    expect(recording.phase).toBe('pausing');
    expect(pause).toHaveBeenCalledWith(true);
    refuse({ code: 'io', message: 'x' });
    await Promise.resolve();
    await Promise.resolve();
    expect(recording.phase).toBe('recording');
    send({ phase: 'paused', recordedMs: 0, canPause: true });
    recording.togglePause();
    expect([recording.phase, pause.mock.calls.at(-1)]).toEqual(['resuming', [false]]);
  });

  it('discarding shows stopping and cancels the take', async () => {
    const { recording, calls } = setUp();
    recording.discard();
    expect(recording.phase).toBe('stopping');
    expect(calls.cancelRecording).toHaveBeenCalled();
  });
});

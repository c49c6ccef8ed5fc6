import { describe, expect, it, vi } from 'vitest';
import { localiser } from '../i18n';
import { Notifications } from '../notify/notifications';
import { ProgressRunner, type ProgressCalls } from './progressRunner';

function setUp() {
  let report: ((p: unknown) => void) | null = null;
  const stop = vi.fn();
  const calls = {
    onEditProgress: vi.fn(async (take: (p: unknown) => void) => {
      report = take;
      return stop;
    }),
    cancelEdit: vi.fn(async () => undefined),
  };
  const notifications = new Notifications(() => 0);
  const runner = new ProgressRunner(calls as unknown as ProgressCalls, notifications);
  const toasts = () => notifications.toasts.map((n) => [n.category, n.text]);
  return { runner, calls, stop, toasts, progress: (fraction: unknown) => report?.({ fraction, stage: 'x' }), raw: (payload: unknown) => report?.(payload) };
}

const deferred = <T>() => {
  let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
};

describe('the video progress runner', () => {
  it('shows the label without a fraction until the first event, then the clamped fraction, and stops listening at the end', async () => {
    const { runner, progress, raw, stop } = setUp();
    const job = deferred<string>();
    const running = runner.run('Saving video…', () => job.promise);
    await vi.waitFor(() => expect(runner.shown).toEqual({ label: 'Saving video…', fraction: null }));
    progress(0.25);
    expect(runner.shown).toEqual({ label: 'Saving video…', fraction: 0.25 });
    progress(1.5);
    expect(runner.shown?.fraction).toBe(1);
    for (const odd of [Number.NaN, '0.5', null]) progress(odd);
    raw(null);
    raw('garbage');
    expect(runner.shown?.fraction).toBe(1);
    job.resolve('/tmp/out.mp4');
    expect(await running).toBe('/tmp/out.mp4');
    expect(runner.shown).toBeNull();
    expect(stop).toHaveBeenCalledOnce();
    progress(0.5);
    expect(runner.shown).toBeNull();
  });

  it('cancels through the core, and a cancelled job answers null with the toast', async () => {
    const { runner, calls, toasts } = setUp();
    const job = deferred<string>();
    const running = runner.run('Trimming video…', () => job.promise);
    runner.cancel();
    expect(calls.cancelEdit).toHaveBeenCalledOnce();
    job.reject({ code: 'cancelled', message: 'cancelled' });
    expect(await running).toBeNull();
    expect(toasts()).toEqual([['edit', 'Edit cancelled']]);
    runner.cancel();
    expect(calls.cancelEdit).toHaveBeenCalledOnce();
  });

  it('tells a cancelled job in the chosen language', async () => {
    const translate = vi.spyOn(localiser, 'translate').mockImplementation((text) => (text === 'Edit cancelled' ? 'Montage annulé' : text));
    const { runner, toasts } = setUp();
    expect(await runner.run('Saving video…', async () => Promise.reject({ code: 'cancelled', message: 'cancelled' }))).toBeNull();
    translate.mockRestore();
    expect(toasts()).toEqual([['edit', 'Montage annulé']]);
  });

  it('starts the job without waiting for the core to confirm the subscription, and ends a late one too', async () => {
    const { runner, calls, stop } = setUp();
    const confirmed = deferred<typeof stop>();
    calls.onEditProgress.mockImplementationOnce(() => confirmed.promise);
    const job = vi.fn(async () => 'done');
    expect(await runner.run('Saving video…', job)).toBe('done');
    expect(job).toHaveBeenCalledOnce();
    expect(runner.shown).toBeNull();
    confirmed.resolve(stop);
    await vi.waitFor(() => expect(stop).toHaveBeenCalledOnce());
  });

  it('runs the job with no fraction when the subscription fails', async () => {
    const { runner, calls } = setUp();
    calls.onEditProgress.mockImplementationOnce(async () => Promise.reject(new Error('no events')));
    expect(await runner.run('Saving video…', async () => 'done')).toBe('done');
    expect(runner.shown).toBeNull();
  });

  it('passes other failures to the caller without the toast', async () => {
    const { runner, toasts } = setUp();
    await expect(runner.run('Editing video…', async () => Promise.reject({ code: 'io', message: 'disk full' })))
      .rejects.toEqual({ code: 'io', message: 'disk full' });
    expect(runner.shown).toBeNull();
    expect(toasts()).toEqual([]);
  });
});

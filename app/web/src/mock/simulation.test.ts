import { describe, expect, it } from 'vitest';
import type { EditProgress } from '../backend/records';
import { SAMPLE_FOLDER } from './samples';
import { testMock } from './testing';

const PHOTO = `${SAMPLE_FOLDER}/Photo 003.jpg`; // 3024 × 4032

async function withPhoto(search = '') {
  const mock = testMock(search);
  const summary = await mock.backend.openImage(PHOTO);
  return { ...mock, docId: summary.docId as number };
}

describe('edits', () => {
  it('report a second of progress every 50 ms through three stages, then the new picture', async () => {
    const { backend, docId } = await withPhoto();
    const seen: EditProgress[] = [];
    await backend.onEditProgress((p) => seen.push(p));
    const result = (await backend.editImage(docId, { op: 'rotate', quarterTurns: 1 })) as { summary: Record<string, unknown>; notes: [] };
    expect(result.summary).toMatchObject({ docId: docId + 1, width: 4032, height: 3024, derived: true });
    expect(result.notes).toEqual([]);
    expect(seen).toHaveLength(21);
    expect(seen.map((p) => p.fraction)).toEqual(Array.from({ length: 21 }, (_, i) => Math.min(1, (i * 50) / 1000)));
    const stages = seen.map((p) => p.stage);
    expect([...new Set(stages)]).toEqual(['Preparing', 'Processing', 'Finishing']);
    expect([stages[5], stages[6], stages[15], stages[16]]).toEqual(['Preparing', 'Processing', 'Processing', 'Finishing']);
  });

  it('run one at a time, end as cancelled when cancelled, and free the way for the next', async () => {
    const { backend, docId } = await withPhoto();
    const first = backend.editImage(docId, { op: 'flip', axis: 'horizontal' });
    await expect(backend.editImage(docId, { op: 'clear' })).rejects.toEqual({ code: 'busy', message: 'another edit is still running' });
    await backend.cancelEdit();
    await expect(first).rejects.toMatchObject({ code: 'cancelled' });
    await expect(backend.editImage(docId, { op: 'clear' })).resolves.toMatchObject({ summary: { width: 3024, height: 4032 } });
  });

  it('refuse an impossible result before any progress, and a picture that is not open', async () => {
    const { backend, docId } = await withPhoto();
    let progress = 0;
    await backend.onEditProgress(() => progress++);
    await expect(backend.editImage(docId, { op: 'resize', width: 20000, height: 20000 })).rejects.toEqual({
      code: 'too_large', message: 'The result (20000×20000) exceeds the 268 MP limit',
    });
    await expect(backend.editImage(docId + 7, { op: 'clear' })).rejects.toEqual({ code: 'invalid', message: 'image is not open' });
    expect(progress).toBe(0);
  });

  it('offer the vision method of background removal only with the "vision" parameter', async () => {
    expect(await testMock().backend.editCapabilities()).toMatchObject({ removeBackground: ['flat'] });
    expect(await testMock('?vision=1').backend.editCapabilities()).toMatchObject({ removeBackground: ['vision', 'flat'] });
  });
});

describe('recordings', () => {
  it('run until stopped, tell every window their phase and count time without pauses', async () => {
    const { backend, advance } = testMock();
    const phases: Array<[string, number]> = [];
    await backend.onRecordState((s) => phases.push([s.phase as string, s.recordedMs as number]));
    const saved = backend.recordScreen('screen', false, {});
    await backend.pauseRecording(false);
    advance(2000);
    await backend.pauseRecording(true);
    advance(5000);
    expect(await backend.recordStatus()).toEqual({ phase: 'paused', recordedMs: 2000, canPause: true });
    expect(await backend.studioInfo()).toMatchObject({ area: { x: 0, y: 0, w: 1920, h: 1080 }, scale: 2 });
    await backend.pauseRecording(false);
    advance(500);
    await backend.stopRecording();
    await expect(saved).resolves.toBe('/Movies/Recording 1.mp4');
    expect(phases).toEqual([['recording', 0], ['paused', 2000], ['recording', 2000], ['stopping', 2500]]);
    expect(await backend.recordStatus()).toBeNull();
  });

  it('end as cancelled when cancelled, and refuse a second one while one runs', async () => {
    const { backend } = testMock();
    const first = backend.recordScreen('region', true, {});
    await expect(backend.recordScreen('screen', false, {})).rejects.toMatchObject({ code: 'busy' });
    await backend.cancelRecording();
    await expect(first).rejects.toMatchObject({ code: 'cancelled' });
  });

  it('offer sample windows to the window picker only with the "pickWindow" parameter', async () => {
    expect(await testMock().backend.recordWindows()).toBeNull();
    expect(await testMock('?pickWindow=1').backend.recordWindows()).toEqual([
      { rect: { x: 80, y: 60, w: 640, h: 420 }, title: 'Notes — Editor' },
      { rect: { x: 760, y: 120, w: 480, h: 360 }, title: 'Terminal' },
    ]);
  });
});

describe('events', () => {
  it('reach the listeners of this window and of every window, until their listening ends', async () => {
    const { backend, emit } = testMock();
    const got: unknown[] = [];
    const stops = await Promise.all([
      backend.onCaptureShortcut((mode) => got.push(['here', mode])),
      backend.listenEverywhere('capture-shortcut', (p) => got.push(['everywhere', p])),
      backend.onRecentsChanged(() => got.push('recents')),
    ]);
    emit('capture-shortcut', { mode: 'region' });
    await backend.recentClear();
    stops.forEach((stop) => stop());
    emit('capture-shortcut', { mode: 'screen' });
    await backend.recentClear();
    expect(got).toEqual([['here', 'region'], ['everywhere', { mode: 'region' }], 'recents']);
  });

  it('sent to a window by label arrive only when the label is this window\'s', async () => {
    const { backend } = testMock('?window=rec-bar');
    const got: unknown[] = [];
    await backend.listenHere('studio-style', (p) => got.push(p));
    await backend.emitTo('rec-draw', 'studio-style', { colour: 'red' });
    await backend.emitTo('rec-bar', 'studio-style', { colour: 'blue' });
    expect(got).toEqual([{ colour: 'blue' }]);
  });

  it('follow a full-screen toggle', async () => {
    const { backend } = testMock();
    const got: boolean[] = [];
    await backend.onFullscreenChanged((on) => got.push(on));
    expect([await backend.toggleFullscreen(), await backend.toggleFullscreen()]).toEqual([true, false]);
    expect(got).toEqual([true, false]);
  });
});

describe('lasting state', () => {
  it('keeps preferences, recent files, shortcuts and recovery sessions across page loads', async () => {
    const first = testMock();
    await first.backend.prefSet('theme', { mode: 'dark' });
    await first.backend.recentAdd('/a.png', { fileType: 'png', width: 4, height: 3 });
    await first.backend.recentAdd('/b.pdf');
    await first.backend.recentAdd('/a.png');
    await first.backend.setCaptureShortcuts({ region: 'Ctrl+Shift+4' });
    await first.backend.recoverySave('s1', [{ key: 'k', sourcePath: '/a.png', annotations: [{ kind: 'rect' }] }]);

    const again = testMock('', first.storage).backend;
    expect(await again.prefGet('theme')).toEqual({ mode: 'dark' });
    expect(await again.prefGet('other')).toBeNull();
    const recents = (await again.recentList(5)) as Array<Record<string, unknown>>;
    expect(recents.map((r) => [r.path, r.fileType])).toEqual([['/a.png', null], ['/b.pdf', null]]);
    expect(await again.recentList(1)).toHaveLength(1);
    expect(await again.captureShortcuts()).toEqual({ shortcuts: { region: 'Ctrl+Shift+4' }, errors: [] });
    expect(await again.recoveryList()).toMatchObject([{ id: 's1', items: [{ key: 'k', fileName: 'a.png', annotationCount: 1 }] }]);
    expect(await again.recoveryRestore('s1')).toMatchObject([{ key: 'k', sourcePath: '/a.png' }]);
    await again.recoveryDiscard('s1');
    expect(await again.recoveryList()).toEqual([]);
    expect([...first.storage.keys()].sort()).toEqual(['lv.mock.prefs', 'lv.mock.recents', 'lv.mock.recovery', 'lv.mock.shortcuts']);
  });

  it('reads a stored value that is not JSON as never stored', async () => {
    const storage = new Map([['lv.mock.prefs', '{"theme": "da']]);
    await expect(testMock('', storage).backend.prefGet('theme')).resolves.toBeNull();
  });
});

describe('address parameters', () => {
  it.each([
    ['', [], false, null, null],
    ['?open=%2Fa%20b.png&open=%2Fc.pdf&selftest=1&crash&update', ['/a b.png', '/c.pdf'], true, 'string', 'object'],
    ['?selftest=0&crash=', [], false, 'string', null],
  ])('%s', async (search, paths, selftest, crash, update) => {
    const { backend } = testMock(search);
    expect(await backend.takeInitialPaths()).toEqual(paths);
    expect(await backend.selftestEnabled()).toBe(selftest);
    const report = await backend.takeCrashReport();
    expect(report === null ? null : typeof report).toBe(crash);
    const offer = await backend.updateCheck();
    expect(offer === null ? null : typeof offer).toBe(update);
  });

  it('opens a new window as a new tab of this page with the given paths', async () => {
    const { backend, opened } = testMock();
    await backend.newWindow(['/x.png', '/y.png']);
    await backend.openUrl('https://example.org/help');
    expect(opened).toEqual(['new-window:/x.png|/y.png', 'https://example.org/help']);
  });
});

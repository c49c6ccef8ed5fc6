// The main window's pill while its recording runs: the phase, the recorded time and the take's
// controls, from the same recording state as the bar.

import { t } from '../i18n';
import type { CaptureMode } from '../commands/registry';
import type { RecordingCalls } from './recordingState';
import { recordTimeText } from './recordingState';
import { useRecording } from './useRecording';
import './recordPill.css';
import { tKey } from '../i18n/tKey';

const RECORDING: Readonly<Record<CaptureMode, string>> = {
  region: tKey('Recording region…'), window: tKey('Recording window…'), screen: tKey('Recording screen…'),
};

export function RecordPill({ calls, mode }: { calls: RecordingCalls; mode: CaptureMode }) {
  const recording = useRecording(calls);
  const phase = recording.phase;
  if (phase === 'stopping') {
    return (
      <div className="lv-capture-pill" role="status" data-kind="record">
        <span className="lv-record-spinner" aria-hidden="true" />
        <span>{t('Stopping recording…')}</span>
      </div>
    );
  }
  const paused = phase === 'paused' || phase === 'pausing';
  return (
    <div className="lv-capture-pill" role="status" data-kind="record">
      <span>{paused ? t('Paused') : t(RECORDING[mode])}</span>
      <span className="lv-record-time">{recordTimeText(recording.seconds)}</span>
      <button onClick={() => recording.discard()}>{t('Discard')}</button>
      {recording.canPause && (
        <button onClick={() => recording.togglePause()}>{phase === 'recording' || phase === 'resuming' ? t('Pause') : t('Resume')}</button>
      )}
      <button className="lv-primary" onClick={() => recording.stop()}>{t('Stop')}</button>
    </div>
  );
}
